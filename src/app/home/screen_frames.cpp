/*
 * Builds the frames, titles and three-column shell that screens start from.
 * construire_coquille_ecran makes the hidden screen first, then parents the menu and title to it
 * and places them in its grid. colonnes_egales comes last, once the menu has its content.
 */
#include "app/home/screen_frames.h"

#include "widgets/fonts.h"
#include "widgets/grid_place.h"

QFrame* cadre(QWidget* parent, const QString& nom, const QString& fond) {
    auto* f = new QFrame(parent);
    f->setObjectName(nom);
    // The #name selector keeps the rule to this frame, so child widgets don't take the background
    // from it.
    f->setStyleSheet(QString("#%1 { background-color: %2; }").arg(nom, fond));
    auto* g = new QGridLayout(f);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    return f;
}

QLabel* titre_ecran(QWidget* parent, const QString& texte, const QString& fond) {
    auto* l = new QLabel(texte, parent);
    l->setFont(police("Roboto", 42, true));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QString("color: #57b82e; background-color: %1;").arg(fond));
    return l;
}

void colonnes_egales(QGridLayout* g, QWidget* gauche, int largeur_droite_minimale) {
    // The size hint counts only what the menu holds by now. A hint of 200 against a minimum of 260
    // gives both side columns at least 260.
    const int w = std::max(gauche->sizeHint().width(), largeur_droite_minimale);
    g->setColumnMinimumWidth(0, w);
    g->setColumnMinimumWidth(2, w);
}

void construire_coquille_ecran(const CoquilleEcran& c, QWidget* parent, const QString& nom,
                               const QString& texte_titre, const QString& fond) {
    // The struct's fields are references, so each assignment sets the caller's own pointer, even
    // through a const struct.
    c.ecran = cadre(parent, "frame_" + nom, fond);
    c.grille = grille_de(c.ecran);
    c.grille->setColumnStretch(1, 1);
    c.grille->setRowStretch(1, 1);
    c.grille->setRowStretch(2, 1);
    c.ecran->hide();

    c.menu_gauche = cadre(c.ecran, "frame_menu_gauche_" + nom, fond);
    placer(c.grille, c.menu_gauche, {0, 0, 3, 1, {}, Qt::AlignLeft});

    c.titre = cadre(c.ecran, "titre_" + nom, fond);
    grille_de(c.titre)->setColumnStretch(0, 1);
    placer(c.grille, c.titre, {0, 1, 1, 1, {}, Qt::AlignTop});
    c.label_titre = titre_ecran(c.titre, texte_titre, fond);
    placer(grille_de(c.titre), c.label_titre, {0, 0, 1, 1, QMargins(30, 10, 30, 10), {}});
}
