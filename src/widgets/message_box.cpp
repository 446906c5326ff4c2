/*
 * Builds message boxes from a MessageBoxSpec and reports which button ended them. The constructor
 * lays out an icon, a column of text and a row of buttons; a click stores the button's label in
 * reponse_ and accepts the dialog. afficher_message either waits for that answer or shows the box
 * and returns at once, while poser_question returns at once and hands the answer to a callback.
 * The functions in boites supply the specs, most of them constant, two with a computed part in
 * their text.
 */
#include "widgets/message_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "widgets/data_path.h"

// The title bar of a box without window-manager frame: its title, and a drag
// on it moves the box as the window manager's bar would.
class MessageBox::BarreTitre : public QLabel {
public:
    BarreTitre(const QString& titre, QWidget* parent) : QLabel(titre, parent) {
        setObjectName("barre_titre");
        setAlignment(Qt::AlignCenter);
        setFixedHeight(28);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
        // The window manager moves it when it can; otherwise the drag below.
        if (window()->windowHandle() && window()->windowHandle()->startSystemMove()) return;
        // The pointer's offset from the window's corner, held constant during the drag: a press at
        // (510, 310) on a box at (500, 300) gives (10, 10), and moving to (600, 400) puts the box
        // at (590, 390).
        depart_ = event->globalPosition().toPoint() - window()->pos();
        // Reached only when the system has not taken the move over; otherwise mouseMoveEvent would
        // move the box as well.
        glisse_ = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (glisse_) window()->move(event->globalPosition().toPoint() - depart_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { glisse_ = false; }

private:
    QPoint depart_;
    bool glisse_ = false;
};

namespace {

// "cancel" and "warning" select icons of the widget's style; another name is taken as the path of
// a picture. One that can't be loaded gives a null pixmap, and the box opens without an icon.
QPixmap icone_de(const QString& nom, QWidget* w) {
    const int cote = 48;
    if (nom == "cancel")
        return w->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(cote, cote);
    if (nom == "warning")
        return w->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(cote, cote);
    QPixmap p(chemin_donnees(nom));
    if (p.isNull()) return {};
    // Twice the pixels at a ratio of 2, to stay sharp on scaled displays. The proportions are
    // kept: a 200 x 100 picture becomes 96 x 48 pixels and shows at 48 x 24.
    QPixmap r = p.scaled(cote * 2, cote * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    r.setDevicePixelRatio(2.0);
    return r;
}

}  // namespace

MessageBox::MessageBox(QWidget* parent, const MessageBoxSpec& spec) : QDialog(parent), spec_(spec) {
    setObjectName("vt_message_box");
    setWindowTitle(spec.titre);
    // Without a close button the box loses its whole frame, and the title bar added at the end of
    // the constructor takes its place.
    Qt::WindowFlags flags =
        spec.bouton_fermeture
            ? Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint
            : Qt::Dialog | Qt::FramelessWindowHint;
    // Over a dialog that stays on top, a box must too, or it opens under it.
    if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setFixedWidth(spec.largeur_boite);
    setStyleSheet(
        "MessageBox { background-color: white; border-radius: 5px; }"
        "QLabel { font-family: 'Calibri'; font-size: 16px; font-weight: bold; color: black;"
        " background: transparent; }"
        // Without the window manager's frame, the box's edge and title bar.
        "MessageBox[sans_cadre=\"true\"] { border: 1px solid #8c8c8c; }"
        "QLabel#barre_titre { background-color: #e6e6e6; color: #333333;"
        " border-top-left-radius: 5px; border-top-right-radius: 5px; }");
    // Selects the bordered rule of the style sheet above. It is set before the box is first shown,
    // since a later change of the property would not by itself make Qt evaluate the sheet again.
    setProperty("sans_cadre", !spec.bouton_fermeture);

    auto* haut = new QHBoxLayout;
    auto* icone = new QLabel(this);
    icone->setObjectName("icone");
    icone->setPixmap(icone_de(spec.icone, this));
    icone->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    haut->addWidget(icone, 0, Qt::AlignTop);

    auto* texte = new QLabel(spec.texte, this);
    texte->setObjectName("texte");
    texte->setWordWrap(true);
    texte->setMaximumWidth(spec.retour_ligne);
    // These margins lie inside the maximum width: with a retour_ligne of 400 and a marge of 50,
    // lines wrap within 300 px at most.
    texte->setContentsMargins(spec.marge, 0, spec.marge, 0);
    texte->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Kept in a member so that ajouter_sous_texte can extend the column later.
    colonne_texte_ = new QVBoxLayout;
    colonne_texte_->setSpacing(8);
    colonne_texte_->addWidget(texte, 1);
    haut->addLayout(colonne_texte_, 1);

    auto* bas = new QHBoxLayout;
    // Pushes the buttons to the right, in the order of spec.boutons.
    bas->addStretch(1);
    for (const QString& libelle : spec.boutons) {
        auto* b = new QPushButton(libelle, this);
        b->setObjectName("bouton");
        b->setMinimumWidth(spec.largeur_bouton);
        b->setCursor(Qt::PointingHandCursor);
        // Keeps Enter from choosing an answer through a button that QDialog would have made the
        // default.
        b->setAutoDefault(false);
        QString style =
            "QPushButton { font-family: 'Calibri'; font-size: 16px; font-weight: bold;"
            " padding: 4px 10px; border-radius: 5px;";
        // The shared text above leaves its rule open, so both branches must close the brace.
        if (!spec.couleurs_par_defaut)
            style +=
                " color: white; background-color: #0066ff; border: none; }"
                "QPushButton:hover { background-color: #2f82ff; }";
        else
            style += " }";
        b->setStyleSheet(style);
        // The label is captured by copy, as the loop variable refers into the caller's spec. The
        // answer is stored before accept(), because accept() emits finished, where poser_question
        // reads it.
        connect(b, &QPushButton::clicked, this, [this, libelle] {
            reponse_ = libelle;
            accept();
        });
        bas->addWidget(b);
    }

    auto* tout = new QVBoxLayout(this);
    tout->setContentsMargins(16, 16, 16, 12);
    if (!spec.bouton_fermeture) {
        // One pixel leaves the drawn border visible around a title bar that spans the box. The
        // rows below then get 15 px of their own, and 1 + 15 matches the 16 px of a framed box.
        tout->setContentsMargins(1, 1, 1, 12);
        tout->addWidget(new BarreTitre(spec.titre, this));
        tout->addSpacing(15);
        haut->setContentsMargins(15, 0, 15, 0);
        bas->setContentsMargins(15, 0, 15, 0);
    }
    tout->addLayout(haut, 1);
    tout->addSpacing(10);
    tout->addLayout(bas);
}

// The box becomes the widget's owner. Added without stretch, the widget leaves the spare height to
// the text and goes below earlier additions.
void MessageBox::ajouter_sous_texte(QWidget* widget) {
    widget->setParent(this);
    colonne_texte_->addWidget(widget);
}

// An empty result has two meanings: the box was not waited for, or it went away without an answer
// to read.
std::optional<QString> afficher_message(QWidget* parent, const MessageBoxSpec& spec) {
    auto* boite = new MessageBox(parent, spec);
    if (!spec.attend) {
        boite->setAttribute(Qt::WA_DeleteOnClose);
        boite->setModal(false);
        boite->show();
        boite->raise();
        return std::nullopt;
    }
    // This path does not set WA_DeleteOnClose, since the answer is read from the box after exec()
    // returns; the box is deleted here instead.
    boite->setModal(true);
    // exec() runs an event loop of its own, during which the parent can be destroyed and take the
    // box with it. garde is then null, and the box is neither read nor deleted a second time.
    QPointer<MessageBox> garde(boite);
    boite->exec();
    if (!garde) return std::nullopt;
    const std::optional<QString> r = boite->reponse();
    delete boite;
    return r;
}

// Blocks the program's other windows without blocking the caller, so what depends on the answer
// belongs in reponse, which must hold a callable.
void poser_question(QWidget* parent, const MessageBoxSpec& spec,
                    std::function<void(std::optional<QString>)> reponse) {
    auto* boite = new MessageBox(parent, spec);
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setWindowModality(Qt::ApplicationModal);
    // finished follows reject() as well as accept(), so the callback also hears of a box closed
    // without a button. WA_DeleteOnClose deletes through the event loop, which leaves the box
    // valid while its answer is read.
    QObject::connect(boite, &QDialog::finished, boite,
                     [boite, reponse = std::move(reponse)] { reponse(boite->reponse()); });
    boite->show();
    boite->raise();
}

namespace boites {

// The values of these specs are positional and must follow the order in which MessageBoxSpec
// declares its members: swapping two numbers or two booleans still compiles but changes the box.
MessageBoxSpec quitter() {
    return {"Vel_turi",
            "Souhaitez-vous quitter Vel_turi ?",
            "images\\question.png",
            {"Non", "Oui"},
            400,
            50,
            400,
            30,
            true,
            true,
            false};
}
MessageBoxSpec lecture_fichier_impossible() {
    return {"Vel_turi", "Lecture du fichier audio impossible !",
            "cancel",   {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            false};
}
MessageBoxSpec enregistrement_en_cours() {
    return {"Vel-turi",
            "Enregistrement en cours...",
            "images/enregistrement.png",
            {"Arrêter l'enregistrement"},
            400,
            130,
            400,
            60,
            false,
            true,
            false};
}
MessageBoxSpec aucun_signal_a_ecouter() {
    return {"Vel-turi",
            "Aucun signal sonore à écouter !",
            "images/ecouter.png",
            {"Fermer"},
            400,
            130,
            300,
            50,
            false,
            false,
            false};
}
MessageBoxSpec ecriture_fichier_impossible() {
    return {"Vel-turi", "Enregistrement du fichier audio impossible !",
            "cancel",   {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            true};
}
MessageBoxSpec aucun_signal_a_enregistrer() {
    return {"Vel-turi",
            "Aucun signal sonore à enregistrer !",
            "images/icone_enregistrer.png",
            {"Fermer"},
            400,
            130,
            300,
            30,
            false,
            false,
            false};
}
MessageBoxSpec sonotheque_introuvable() {
    return {"Vel-turi", "Le fichier 'sonothèque.txt' n'a pas été trouvé.",
            "warning",  {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            false};
}
MessageBoxSpec sonotheque_illisible() {
    return {"Vel_turi", "Impossible de lire le fichier 'sonothèque.txt'.",
            "warning",  {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            false};
}
MessageBoxSpec probleme_micro() {
    return {"Vel-turi",
            "Enregistrement impossible !\nVérifiez le branchement du micro ou les paramètres "
            "audio de Windows.",
            "images/enregistrement.png",
            {"Fermer"},
            500,
            70,
            440,
            10,
            false,
            false,
            false};
}
MessageBoxSpec lecture_signal_impossible() {
    return {"Vel-turi", "Lecture du signal sonore impossible !",
            "cancel",   {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            false};
}
MessageBoxSpec enregistrement_interrompu(double secondes) {
    // "9,4 s" under a minute, "10 min 3 s" beyond.
    QString duree;
    // From 59.95 on, one decimal would round to "60,0 s". So 59.94 gives "59,9 s" and 59.96 gives
    // "1 min 0 s".
    if (secondes < 59.95) {
        duree = QString::number(secondes, 'f', 1).replace('.', ',') + " s";
    } else {
        // Rounded before the split, which keeps the seconds under 60: 119.7 becomes 120 and gives
        // "2 min 0 s", not "1 min 60 s".
        const long total = std::lround(secondes);
        duree = QString("%1 min %2 s").arg(total / 60).arg(total % 60);
    }
    return {"Vel-turi",
            QString("Enregistrement interrompu : les %1 enregistrées sont conservées.").arg(duree),
            "images/enregistrement.png",
            {"Fermer"},
            500,
            70,
            440,
            10,
            false,
            false,
            false};
}
MessageBoxSpec enregistrement_graphique_impossible() {
    return {"Vel-turi", "Enregistrement du graphique impossible !",
            "cancel",   {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            true};
}
MessageBoxSpec aucun_claquement() {
    return {"Vel-turi", "Aucun claquement n'a été détecté.",
            "warning",  {"Ok"},
            450,        50,
            450,        20,
            true,       false,
            false};
}

MessageBoxSpec lecture_grand_son(std::uint64_t octets, std::optional<std::uint64_t> memoire) {
    // Rounded up to the tenth: never less than it takes.
    const auto go = [](std::uint64_t b) {
        // The unit is 1 << 30 bytes: exactly 1.5 units shows "1,5", and a single byte more shows
        // "1,6".
        return QString::number(std::ceil(double(b) / double(1 << 30) * 10) / 10, 'f', 1)
            .replace('.', ',');
    };
    // Inserted below by the arg() that takes two strings and replaces both markers in one pass, so
    // the percent sign in this text is not read as a marker.
    QString part;
    // An unknown or zero memory size leaves the share out, which also avoids a division by zero. 6
    // Go needed out of 8 gives "75 %", and a file larger than the memory gives more than 100 %.
    if (memoire && *memoire > 0)
        part = QString(" (%1 % de celle de l'ordinateur)")
                   .arg(std::lround(100.0 * double(octets) / double(*memoire)));
    // The text's width leaves room for the icon, as the microphone's box does.
    return {"Vel_turi",
            QString("Ce fichier demande %1 Go de mémoire%2. Sa lecture peut prendre plusieurs "
                    "minutes et ralentir l'ordinateur.\nVoulez-vous l'ouvrir quand même ?")
                .arg(go(octets), part),
            "images\\question.png",
            {"Non", "Oui"},
            600,
            50,
            500,
            10,
            true,
            false,
            false};
}

}  // namespace boites
