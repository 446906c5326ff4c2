/*
 * Builds the measurements window and keeps four views of one session in step: the table, the
 * results text, the graph and the CSV export. The session holds the rows and the raw text of both
 * fields; the widgets only mirror it. Adding or deleting changes the session first, then
 * remplir_tableau rewrites the table, which in turn refreshes the results and the graph. Typing a
 * temperature refreshes the results alone, and typing a distance only checks the field. The
 * widgets exist only once construire has run, so it must come before any other method.
 */
#include "app/speed_screen/measurement_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "app/speed_screen/measurement_graph.h"
#include "plot/navigation_toolbar.h"
#include "speed/decimal_text.h"
#include "widgets/dialog_parts.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"

namespace {

// Δt with six decimals and v with one, as the window shows them.
double arrondi(double valeur, int decimales) {
    // Scales, rounds to the nearest integer and scales back. With 6 decimals, 0.0043714 becomes
    // 4371.4, then 4371, then 0.004371. Halves go away from zero, as std::round does.
    const double f = std::pow(10.0, decimales);
    return std::round(valeur * f) / f;
}

// For values the user typed, which are shown without padding to a fixed number of places, unlike
// those that go through nombre_virgule.
QString texte_exact(double d) { return QString::fromStdString(decimal_comma_shortest(d)); }

QLabel* texte_blanc(const QString& texte, const QString& couleur_fond, int taille = 20,
                    bool gras = false) {
    auto* l = new QLabel(texte);
    l->setFont(police("Calibri", taille, gras));
    l->setStyleSheet(QString("color: white; background-color: %1;").arg(couleur_fond));
    return l;
}

// Starts empty: the label stays in the layout all the time, and a message is shown or withdrawn by
// setting or clearing its text.
QLabel* texte_erreur(const QString& couleur_fond) {
    auto* l = new QLabel;
    l->setFont(police("Calibri", 16, true));
    // One line, kept for the message, so that nothing moves when it comes.
    l->setFixedHeight(QFontMetrics(l->font()).height() + 2);
    l->setStyleSheet(QString("color: #f2d10e; background-color: %1;").arg(couleur_fond));
    return l;
}

QLineEdit* champ(const QString& texte) {
    auto* e = new QLineEdit(texte);
    e->setFont(police("Calibri", 20));
    e->setFixedWidth(110);
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(
        "QLineEdit { background-color: white; color: black; border-radius: 4px; padding: 2px; }");
    return e;
}

}  // namespace

bool ecrire_tableau_mesures_csv(const MeasurementTable& tableau, const QString& chemin,
                                CsvFlavour forme) {
    CsvWriter csv(chemin, forme);
    // A file that can't be opened ends the export here, before any row and without a commit.
    if (!csv.open({"n", "d (m)", "Δt (s)", "v (m/s)"})) return false;
    const std::vector<SpeedMeasurement>& lignes = tableau.rows();
    // The speeds are matched to the rows by index. They come from the table itself, not from the
    // rounded Δt written beside them, so dividing the two written columns may give a slightly
    // different last digit. The distance is written unrounded.
    const std::vector<double> v = tableau.speeds();
    for (std::size_t i = 0; i < lignes.size(); ++i)
        csv.row(
            {double(i + 1), lignes[i].distance_m, arrondi(lignes[i].delay_s, 6), arrondi(v[i], 1)});
    // The rows count as written only if this succeeds, so its result is the result of the whole
    // export.
    return csv.commit();
}

// Only stores what the window works with. The widget pointers stay null until construire fills
// them.
FenetreMesures::FenetreMesures(QWidget* main_window, std::shared_ptr<MesuresSession> session,
                               std::function<std::optional<double>()> delta_t,
                               std::function<void()> fermer)
    : Fenetre_dialogue(main_window, std::move(fermer)),
      session_(std::move(session)),
      delta_t_(std::move(delta_t)) {
    setObjectName("mesures_toplevel");
}

void FenetreMesures::construire(const QString& couleur_fond) {
    // The cast is unchecked: the dialog must already have a layout, and it must be a QGridLayout.
    auto* g = static_cast<QGridLayout*>(layout());
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    // Column 0 keeps the width of the left panel and column 1, the graph's, absorbs all resizing.
    g->setColumnStretch(0, 0);
    g->setColumnStretch(1, 1);
    placer(g, titre_dialogue("Mesures de la vitesse du son", couleur_fond),
           {0, 0, 1, 2, {0, 15, 0, 10}, {}});

    // Left: the fields, the buttons, the table and the results.
    auto* gauche = new QWidget;
    gauche->setFixedWidth(470);  // the graph takes what is left
    gauche->setStyleSheet(QString("background-color: %1;").arg(couleur_fond));
    auto* gg = new QGridLayout(gauche);
    gg->setContentsMargins(0, 0, 0, 0);
    gg->setHorizontalSpacing(10);
    gg->setVerticalSpacing(4);
    // A field with its label, and the line below for what it refuses.
    auto champ_et_erreur = [&](int ligne, const QString& libelle, const QString& texte,
                               const QString& nom, QLineEdit*& saisie, QLabel*& erreur) {
        // Each field uses two grid rows, its label and input on `ligne` and its error on `ligne +
        // 1`. The calls therefore pass 0 and 2, and the buttons start at row 4. The two pointers
        // are taken by reference so that the window's own members are filled.
        gg->addWidget(consigne_dialogue(libelle, couleur_fond), ligne, 0);
        saisie = champ(texte);
        saisie->setObjectName("champ_" + nom);
        gg->addWidget(saisie, ligne, 1);
        erreur = texte_erreur(couleur_fond);
        erreur->setObjectName("erreur_" + nom);
        gg->addWidget(erreur, ligne + 1, 0, 1, 2);
    };
    // The text comes from the session, so what was typed before the window was last closed is
    // back, even if it was not a valid number.
    champ_et_erreur(0, "Distance entre les micros (m) :", session_->distance, "distance",
                    champ_distance, erreur_distance);
    champ_et_erreur(2, "Température de l'air (°C) :", session_->temperature, "temperature",
                    champ_temperature, erreur_temperature);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(10);
    bouton_ajouter = bouton_dialogue("Ajouter la mesure", [this] { ajouter_mesure(); });
    bouton_ajouter->setObjectName("bouton_ajouter");
    bouton_ajouter->setFixedWidth(230);
    bouton_supprimer = bouton_dialogue("Supprimer la ligne", [this] { supprimer_mesure(); });
    bouton_supprimer->setObjectName("bouton_supprimer");
    bouton_supprimer->setFixedWidth(210);
    boutons->addWidget(bouton_ajouter);
    boutons->addWidget(bouton_supprimer);
    boutons->addStretch(1);
    gg->addLayout(boutons, 4, 0, 1, 2);
    message = texte_erreur(couleur_fond);
    message->setObjectName("message_mesures");
    gg->addWidget(message, 5, 0, 1, 2);

    tableau = new QTableWidget(0, 4);
    tableau->setObjectName("tableau_mesures");
    tableau->setHorizontalHeaderLabels({"n°", "d (m)", "Δt (s)", "v (m/s)"});
    tableau->verticalHeader()->hide();
    tableau->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableau->horizontalHeader()->setFont(police("Calibri", 18, true));
    tableau->setFont(police("Calibri", 18));
    // Cells are read-only because the session is the source of the rows: an edit made in a cell
    // would not reach it.
    tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time, which is what supprimer_mesure relies on when it reads only the
    // first selected range.
    tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    tableau->setStyleSheet(
        "QTableWidget { background-color: white; color: black; gridline-color: #c8c8c8; }"
        "QTableWidget::item:selected { background-color: #d60093; color: white; }"
        "QHeaderView::section { background-color: #e6e6e6; color: black; border: none;"
        " border-right: 1px solid #c8c8c8; padding: 3px; }");
    // Lets eventFilter see the table's key presses before the table handles them.
    tableau->installEventFilter(this);
    gg->addWidget(tableau, 6, 0, 1, 2);
    // The table alone takes the spare height; the fields, buttons and results keep theirs.
    gg->setRowStretch(6, 1);

    resultats = texte_blanc(QString(), couleur_fond, 19);
    resultats->setObjectName("resultats_mesures");
    // maj_resultats writes <b> and <br> tags, so the format is set explicitly and not left to Qt's
    // detection.
    resultats->setTextFormat(Qt::RichText);
    resultats->setWordWrap(true);
    gg->addWidget(resultats, 7, 0, 1, 2);
    placer(g, gauche, {1, 0, 1, 1, {25, 0, 15, 0}, {}});

    // Right: the graph d = f(Δt).
    graphique = new GraphiqueMesures;
    // The exporter reads the session when it is called, so a save includes the rows added since
    // the window was built.
    graphique->barre_outils()->setCsvExporter([this](const QString& chemin, CsvFlavour forme) {
        return ecrire_tableau_mesures_csv(session_->tableau, chemin, forme);
    });
    placer(g, graphique, {1, 1, 1, 1, {10, 0, 25, 0}, {}});
    g->setRowStretch(1, 1);

    // Save: the graph's own dialog, which offers its pictures and the table
    // in both CSV forms.
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(0, 0, 0, 0);
    bas->addStretch(1);
    bouton_enregistrer =
        bouton_dialogue("Enregistrer...", [this] { graphique->barre_outils()->save(); });
    bouton_enregistrer->setObjectName("bouton_enregistrer_mesures");
    bouton_enregistrer->setFixedWidth(170);
    bas->addWidget(bouton_enregistrer);
    bas->addSpacing(15);
    auto* fermer = bouton_dialogue("Fermer", [this] { close(); });
    fermer->setObjectName("bouton_fermer_mesures");
    bas->addWidget(fermer);
    auto* cadre_bas = new QWidget;
    cadre_bas->setLayout(bas);
    placer(g, cadre_bas, {2, 0, 1, 2, {0, 12, 25, 15}, {}});

    // Connected after the fields received their initial text, so filling them triggers nothing.
    // The raw text is stored on every change, valid or not; an empty field is no error while
    // typing.
    connect(champ_distance, &QLineEdit::textChanged, this, [this](const QString& t) {
        session_->distance = t;
        distance_lue(true);
    });
    connect(champ_temperature, &QLineEdit::textChanged, this, [this](const QString& t) {
        session_->temperature = t;
        maj_resultats();
    });
    connect(champ_distance, &QLineEdit::returnPressed, this, [this] { ajouter_mesure(); });

    // Checks the distance restored from the session. The temperature needs no such call:
    // remplir_tableau reaches it through maj_resultats. Both need every widget above, the graph
    // included.
    distance_lue(true);
    remplir_tableau();
}

// Returns a value only for a number above zero. `vide_accepte` changes the message, not the
// result: an empty field gives nothing either way, but is reported only when the caller needs a
// distance.
std::optional<double> FenetreMesures::distance_lue(bool vide_accepte) {
    const QString texte = champ_distance->text();
    const std::optional<double> d = parse_decimal(texte.toStdString());
    if (d && *d > 0) {
        erreur_distance->clear();
        return d;
    }
    if (texte.trimmed().isEmpty() && vide_accepte)
        erreur_distance->clear();
    else
        erreur_distance->setText("Entrez une distance positive en mètres (par exemple 1,5).");
    return std::nullopt;
}

std::optional<double> FenetreMesures::temperature_lue() {
    const std::optional<double> t = parse_decimal(champ_temperature->text().toStdString());
    if (t && plausible_air_temperature(*t)) {
        erreur_temperature->clear();
        return t;
    }
    erreur_temperature->setText("Entrez une température entre −20 et 50 °C.");
    return std::nullopt;
}

void FenetreMesures::ajouter_mesure() {
    // Read before Δt is tested so that a bad distance is flagged beside its field even when Δt is
    // missing too; both messages then show together.
    const std::optional<double> d = distance_lue(false);
    const std::optional<double> dt = delta_t_ ? delta_t_() : std::nullopt;
    if (!dt) {
        message->setText("Aucun Δt : sélectionnez d'abord l'écart sur le graphique.");
        return;
    }
    if (!d) {
        // The field's own error already explains the refusal, so the general message is emptied
        // and the cursor goes where the correction is needed.
        message->clear();
        champ_distance->setFocus();
        return;
    }
    if (!session_->tableau.add(*d, *dt)) {
        message->setText("Δt est nul : sélectionnez l'écart entre les deux arrivées.");
        return;
    }
    message->clear();
    remplir_tableau();
    tableau->scrollToBottom();
}

void FenetreMesures::supprimer_mesure() {
    const QList<QTableWidgetSelectionRange> choix = tableau->selectedRanges();
    if (choix.isEmpty()) {
        message->setText("Choisissez d'abord dans le tableau la ligne à supprimer.");
        return;
    }
    // Table rows and session rows share the same order, so the row's position is directly the
    // index to remove.
    const int ligne = choix.front().topRow();
    session_->tableau.remove(std::size_t(ligne));
    message->clear();
    remplir_tableau();
    // Keeps a selection so that Delete can be pressed repeatedly. Removing index 2 of three rows
    // leaves two, and min(2, 1) selects index 1; removing index 0 selects the row that moved up
    // into its place.
    if (tableau->rowCount() > 0) tableau->selectRow(std::min(ligne, tableau->rowCount() - 1));
}

bool FenetreMesures::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet == tableau && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Delete || touche == Qt::Key_Backspace) {
            supprimer_mesure();
            // The key is consumed here, so the table does not handle it as well.
            return true;
        }
    }
    return Fenetre_dialogue::eventFilter(objet, evenement);
}

void FenetreMesures::remplir_tableau() {
    const std::vector<SpeedMeasurement>& lignes = session_->tableau.rows();
    const std::vector<double> v = session_->tableau.speeds();
    // Rows beyond the new count are dropped with their items; the rest are overwritten below,
    // where setItem takes ownership of the new item and deletes the one it replaces.
    tableau->setRowCount(int(lignes.size()));
    for (int i = 0; i < int(lignes.size()); ++i) {
        const QString textes[] = {QString::number(i + 1), texte_exact(lignes[i].distance_m),
                                  nombre_virgule(lignes[i].delay_s, 6), nombre_virgule(v[i], 1)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(textes[c]);
            item->setTextAlignment(Qt::AlignCenter);
            tableau->setItem(i, c, item);
        }
    }
    maj_resultats();
    graphique->afficher(session_->tableau);
}

void FenetreMesures::maj_resultats() {
    const SpeedSummary r = session_->tableau.summary();
    const QString tiret = "—";
    // The mean and the spread with as many decimals as the uncertainty's two
    // significant digits need.
    const int decimales = uncertainty_decimals(r.standard_uncertainty.value_or(0.0));
    // A value that does not exist yet is shown as a dash without a unit, never as zero.
    auto ecrit = [&](const std::optional<double>& v, int d) {
        return v ? nombre_virgule(*v, d) + " m/s" : tiret;
    };
    QStringList lignes;
    lignes << QString("Nombre de mesures : %1").arg(r.count);
    lignes << QString("Moyenne : <b>v̄ = %1</b>").arg(ecrit(r.mean, decimales));
    // s gets decimals from its own size, while the mean follows those of u. Both arguments go in
    // one arg call, so they are substituted in a single pass.
    lignes << QString("Écart-type : s = %1%2")
                  .arg(ecrit(r.standard_deviation,
                             uncertainty_decimals(r.standard_deviation.value_or(0.0))),
                       r.count < 2 ? " (deux mesures au moins)" : QString());
    lignes << QString("Incertitude-type : <b>u(v̄) = s / √n = %1</b>")
                  .arg(ecrit(r.standard_uncertainty, decimales));
    // Also updates the error beside the temperature field. Without a plausible temperature, the
    // expected value becomes a dash and the gap line is left out; the statistics above don't
    // depend on it.
    const std::optional<double> theta = temperature_lue();
    if (theta) {
        const double attendue = expected_speed_of_sound(*theta);
        lignes << QString("Valeur attendue à %1 °C : v(θ) = %2")
                      .arg(texte_exact(*theta), ecrit(attendue, 1));
        if (r.mean)
            lignes << QString("Écart relatif à la valeur attendue : %1 %")
                          .arg(nombre_virgule(relative_gap_percent(*r.mean, attendue), 1));
    } else {
        lignes << "Valeur attendue : " + tiret;
    }
    resultats->setText(lignes.join("<br>"));
}
