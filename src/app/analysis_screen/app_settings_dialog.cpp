// The analysis settings dialog: graph titles and their colour, the
// microphone's recording volume and the sample rate of the next recordings.
// "Ok" applies everything at once; any other way of closing changes nothing.
#include <qcustomplot.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include "app/app.h"
#include "plot/figure_setup.h"
#include "widgets/data_path.h"
#include "widgets/dialog_parts.h"
#include "widgets/dialog_window.h"
#include "widgets/fonts.h"
#include "widgets/grid_place.h"
#include "widgets/tooltip.h"
#include "widgets/volume_slider.h"

namespace {

// Decoded with fromUtf8 when the dialog is built, so this source must stay in UTF-8 or the accents
// break. The line break inside is a forced one, on top of the word wrap of the text box.
const char* const kRemarque =
    "Plus la fréquence d'échantillonnage sélectionnée sera grande, plus le signal enregistré "
    "avec le microphone \nsera de bonne qualité. Par contre, l'occupation en mémoire sera "
    "importante ce qui risque de ralentir l'ordinateur.";

// The colour button keeps its colour as its fill, the same under the mouse.
void colorer_bouton(QPushButton* b, const QString& couleur) {
    // The colour is kept as a dynamic property because the style sheet can't easily be read back.
    // couleur_de relies on it, so a change of the style sheet alone would leave the old colour to
    // be applied by "Ok".
    b->setProperty("couleur", couleur);
    b->setStyleSheet(QString("QPushButton, QPushButton:hover { background-color: %1;"
                             " border: 2px solid #979da2; border-radius: 6px; }")
                         .arg(couleur));
}

// Gives back what colorer_bouton stored; a button that never went through it yields an empty
// string.
QString couleur_de(const QPushButton* b) { return b->property("couleur").toString(); }

// Setting a style sheet replaces the whole previous one, so the background, border and padding are
// repeated with each new colour.
void colorer_saisie(QLineEdit* e, const QString& couleur) {
    e->setStyleSheet(
        QString("QLineEdit { background-color: white; color: %1; border: none; padding: 2px 6px; }")
            .arg(couleur));
}

QLineEdit* saisie_titre(const QString& titre, const QString& couleur) {
    auto* e = new QLineEdit(titre);
    e->setFixedWidth(580);
    e->setFont(police("Calibri", 20, true));
    e->setAlignment(Qt::AlignLeft);
    colorer_saisie(e, couleur);
    new Tooltip(e, "Saisir le titre du graphique");
    return e;
}

// A styled drop-down button loses the style's arrow; this one paints a white
// one on it.
class MenuAvecFleche : public QComboBox {
protected:
    // The base class paints the whole box first; the triangle has to come after it or it would be
    // covered.
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Centre of the strip at the right edge that the style sheet gives to the drop-down
        // button. With a width of 140 the strip runs from 112 to 140, its centre is at 126, and
        // the arrow spans 120 to 132.
        const QPointF c = QRectF(width() - largeur_bouton, 0, largeur_bouton, height()).center();
        p.drawPolygon(
            QPolygonF({{c.x() - 6, c.y() - 3}, {c.x() + 6, c.y() - 3}, {c.x(), c.y() + 4}}));
    }

public:
    // Used by the painting and by the style sheet of menu_frequences, so that the arrow stays
    // centred on its button if the width changes.
    static constexpr int largeur_bouton = 28;
};

// Builds the menu of sample rates with the current one selected. The entries are compared as text,
// so a rate is found only if its entry is written exactly as QString::number writes it.
QComboBox* menu_frequences(const std::vector<QString>& choix, int selectionnee) {
    auto* m = new MenuAvecFleche;
    m->setFixedWidth(140);
    m->setFont(police("Calibri", 20));
    m->view()->setFont(police("Calibri", 20));
    m->setCursor(Qt::PointingHandCursor);
    m->setStyleSheet(
        QString("QComboBox { background-color: white; color: black; border: none; padding: 2px "
                "6px; }") +
        QString("QComboBox::drop-down { background-color: #d60093; width: %1px; border: none; }")
            .arg(MenuAvecFleche::largeur_bouton) +
        "QComboBox::drop-down:hover { background-color: #c90089; }"
        "QComboBox QAbstractItemView { background-color: white; color: black;"
        " selection-background-color: #d60093; selection-color: white; }");
    for (const QString& c : choix) m->addItem(c);
    // A rate outside the list (the fallback 176400 on a device that refuses
    // it) is shown all the same, as the menu's text while nothing is chosen.
    const int index = m->findText(QString::number(selectionnee));
    // Set in every case, but Qt shows it only while the index is -1; valeur_menu reads it back
    // then.
    m->setPlaceholderText(QString::number(selectionnee));
    QPalette p = m->palette();
    // A placeholder is normally drawn fainter than a choice; in black, the unlisted rate looks
    // like any other.
    p.setColor(QPalette::PlaceholderText, Qt::black);
    m->setPalette(p);
    // Needed even for -1: a combo box selects its first item as soon as one is added, and without
    // this call an unlisted rate would be replaced by the first of the list.
    m->setCurrentIndex(index);
    return m;
}

// The counterpart of menu_frequences. With 176400 missing from the list and nothing chosen, the
// index is -1 and the placeholder gives 176400 back, so "Ok" keeps the rate. Text that is no
// number would give 0.
int valeur_menu(const QComboBox* m) {
    return (m->currentIndex() < 0 ? m->placeholderText() : m->currentText()).toInt();
}

}  // namespace

// Builds the dialog from the current settings and keeps its input widgets in members, through
// which the methods below reach them. Nothing is written to the settings here. During a playback
// or a live view the call does nothing.
void App::toplevel_parametres() {
    if (is_ecouter_signal || vue_directe_active()) return;
    // Covers the settings button while the dialog is open; fermer_toplevel_parametres takes the
    // twin off again.
    btn_parametres_rouge->placer_dans_grille();
    auto* d = ouvrir_dialogue("parametres_toplevel", 730, 580, true,
                              [this] { fermer_toplevel_parametres(); });
    parametres_toplevel = d;
    QGridLayout* g = grille_dialogue(d);

    placer(g, titre_dialogue("Paramètres", couleur_fond), {0, 0, 1, 1, {0, 15, 0, 15}, {}});
    placer(g, consigne_dialogue("Titres des graphiques :", couleur_fond),
           {1, 0, 1, 1, {30, 20, 0, 0}, Qt::AlignLeft});
    saisie_titre1 = saisie_titre(titre_ax1, couleur_titre_ax1);
    placer(g, saisie_titre1, {2, 0, 1, 1, {50, 10, 0, 0}, Qt::AlignLeft});
    btn_couleur_titre_graphique = new QPushButton;
    btn_couleur_titre_graphique->setObjectName("btn_couleur_titre_graphique");
    btn_couleur_titre_graphique->setFixedSize(40, 32);
    btn_couleur_titre_graphique->setCursor(Qt::PointingHandCursor);
    colorer_bouton(btn_couleur_titre_graphique, couleur_titre_ax1);
    new Tooltip(btn_couleur_titre_graphique, "Choisir la couleur des titres...");
    // The dialog is the context object of the connection, which therefore disappears with it and
    // can't call back for a button that no longer exists.
    connect(btn_couleur_titre_graphique, &QPushButton::clicked, d,
            [this] { choix_couleur(btn_couleur_titre_graphique); });
    // Shares its cell with the first title, one aligned left and the other right. In a 730 px
    // window the field ends at 50 + 580 = 630 and the button starts at 730 - 30 - 40 = 660; a
    // wider field would soon run under it.
    placer(g, btn_couleur_titre_graphique, {2, 0, 1, 1, {10, 10, 30, 0}, Qt::AlignRight});
    // Takes the colour of the first title on purpose: a single colour serves both graphs, and the
    // one button changes both fields.
    saisie_titre2 = saisie_titre(titre_ax2, couleur_titre_ax1);
    placer(g, saisie_titre2, {3, 0, 1, 1, {50, 10, 0, 0}, Qt::AlignLeft});

    placer(g, consigne_dialogue("Volume d'enregistrement du microphone :", couleur_fond),
           {4, 0, 1, 1, {30, 30, 0, 20}, Qt::AlignLeft});
    auto* icone_micro = new QLabel;
    icone_micro->setPixmap(icone_micro_blanc);
    placer(g, icone_micro, {5, 0, 1, 1, {40, 10, 0, 10}, Qt::AlignLeft});
    slider = new VolumeSlider(volume_micro_selectionne);
    slider->setObjectName("slider");
    tooltip_slider = slider->tooltip();
    // Moving the slider only updates its tooltip. The microphone's volume is changed by
    // selection_parametres, so closing without "Ok" has nothing to undo.
    connect(slider, &VolumeSlider::volume_change, d, [this](int v) { slider_event(v); });
    placer(g, slider, {5, 0, 1, 1, {30, 0, 30, 0}, Qt::AlignHCenter | Qt::AlignVCenter});

    placer(g, consigne_dialogue("Fréquence d'échantillonnage (en Hz) :", couleur_fond),
           {6, 0, 1, 1, {30, 30, 0, 10}, Qt::AlignLeft});
    optionmenu_parametres = menu_frequences(str_supported_samplerates, freq_echant_selectionnee);
    optionmenu_parametres->setObjectName("optionmenu_parametres");
    placer(g, optionmenu_parametres, {7, 0, 1, 1, {50, 10, 20, 10}, Qt::AlignLeft});
    auto* defaut = new QLabel(QString("Valeur par défaut : %1  Hz").arg(freq_echant_defaut));
    defaut->setObjectName("label_freq_defaut");
    defaut->setFont(police("Calibri", 14));
    defaut->setStyleSheet(QString("color: white; background-color: %1;").arg(couleur_fond));
    // In the cell of the menu, which ends at 50 + 140 = 190; the left margin of 220 puts the label
    // 30 px after it.
    placer(g, defaut, {7, 0, 1, 1, {220, 10, 0, 10}, Qt::AlignLeft});

    // Editable, as a note the user may scribble on; nothing reads it back.
    auto* remarque = new QTextEdit;
    remarque->setPlainText(QString::fromUtf8(kRemarque));
    remarque->setFixedSize(700, 66);
    remarque->setFont(police("Calibri", 14));
    remarque->setWordWrapMode(QTextOption::WordWrap);
    remarque->setFrameShape(QFrame::NoFrame);
    remarque->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    remarque->setStyleSheet(
        QString("QTextEdit { color: white; background-color: %1; }").arg(couleur_fond));
    // The box is 700 px wide in a 730 px window: 25 px on its left, the rest
    // on its right.
    placer(g, remarque, {8, 0, 1, 1, {25, 0, 5, 0}, Qt::AlignLeft});

    placer(g, bouton_dialogue("Ok", [this] { selection_parametres(); }),
           {9, 0, 1, 1, {0, 0, 60, 10}, Qt::AlignRight});
    g->setRowStretch(9, 1);
    d->show();
}

// Runs the picker in a nested event loop and, if a colour is accepted, shows it on the button and
// in both title fields. This is a preview: couleur_titre_ax1 changes only with "Ok".
void App::choix_couleur(QPushButton* ref_bouton) {
    QColorDialog picker(QColor(couleur_de(ref_bouton)), parametres_toplevel);
    // Points to a local object, so it is valid only while exec() runs and must be cleared before
    // this method returns.
    selecteur_couleur = &picker;
    // A native dialog would ignore the style sheet, and would have no Qt spin boxes for the loop
    // below to find.
    picker.setOption(QColorDialog::DontUseNativeDialog);
    picker.setWindowTitle("Choisir une couleur...");
    picker.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The font goes in the style sheet: under the settings window's sheet the
    // picker's widgets follow style sheet rules only, not setFont().
    picker.setStyleSheet(
        "QColorDialog { background-color: #2b2b2b; }"
        "QColorDialog, QColorDialog QWidget { color: white; font: bold 20px \"Calibri\"; }"
        "QColorDialog QLabel, QColorDialog QCheckBox { background-color: transparent; }"
        "QColorDialog QLineEdit, QColorDialog QSpinBox { background-color: #353535; color: white;"
        " border: 1px solid #555555; border-radius: 8px; padding: 2px 4px; }"
        "QColorDialog QPushButton { background-color: #0066ff; color: white; border: none;"
        " border-radius: 8px; padding: 4px 12px; }"
        "QColorDialog QPushButton:hover { background-color: #2f82ff; }");
    // Their arrows don't fit the rounded fields; the keys and the wheel still
    // step the values.
    for (auto* champ : picker.findChildren<QAbstractSpinBox*>())
        champ->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The picker is also the context of the timer: if it is closed before the 250 ms are over, the
    // shot is dropped and the captured reference is never used after its end.
    QTimer::singleShot(250, &picker, [&picker] {
        picker.setWindowIcon(QIcon(chemin_donnees("images\\logo.ico")));
    });
    const bool choisie = picker.exec() == QDialog::Accepted;
    selecteur_couleur = nullptr;
    const QColor c = picker.selectedColor();
    // exec() processes events, so the settings dialog may have been closed meanwhile; the button
    // and fields coloured below belong to it.
    if (!choisie || !c.isValid() || !parametres_toplevel) return;
    // name() gives the form #rrggbb, which both the style sheets and the QColor constructor
    // accept.
    const QString couleur = c.name();
    colorer_bouton(ref_bouton, couleur);
    colorer_saisie(saisie_titre1, couleur);
    colorer_saisie(saisie_titre2, couleur);
}

void App::slider_event(int value) { tooltip_slider->configure(value); }

// Applies everything in one go: the widgets are read into the settings, then the volume and the
// graph titles follow. The closing comes last because it clears the widget pointers read here.
void App::selection_parametres() {
    if (!parametres_toplevel) return;
    titre_ax1 = saisie_titre1->text();
    titre_ax2 = saisie_titre2->text();
    couleur_titre_ax1 = couleur_de(btn_couleur_titre_graphique);
    freq_echant_selectionnee = valeur_menu(optionmenu_parametres);
    volume_micro_selectionne = slider->value();
    changer_volume_micro(volume_micro_selectionne);
    setFigureTitle(fig1, titre_ax1, QColor(couleur_titre_ax1));
    setFigureTitle(fig2, titre_ax2, QColor(couleur_titre_ax1));
    // Drawn at once rather than queued, so the new titles are on the graphs before the dialog
    // goes.
    fig1->replot(QCustomPlot::rpImmediateRefresh);
    fig2->replot(QCustomPlot::rpImmediateRefresh);
    fermer_toplevel_parametres();
}

// The common end of "Ok" and of the dialog's closing callback. The pointers are cleared because
// the widgets go with the dialog; choix_couleur and selection_parametres test parametres_toplevel
// before using them.
void App::fermer_toplevel_parametres() {
    detruire_dialogue(parametres_toplevel);
    saisie_titre1 = saisie_titre2 = nullptr;
    btn_couleur_titre_graphique = nullptr;
    slider = nullptr;
    tooltip_slider = nullptr;
    optionmenu_parametres = nullptr;
    btn_parametres_rouge->retirer_de_grille();
}
