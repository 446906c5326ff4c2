#pragma once
// Small builders shared by the screens: frames of the background colour with
// a grid, the big green screen titles, and the shell every screen is built on.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

QFrame* cadre(QWidget* parent, const QString& nom, const QString& fond);
inline QGridLayout* grille_de(QWidget* w) { return qobject_cast<QGridLayout*>(w->layout()); }
QLabel* titre_ecran(QWidget* parent, const QString& texte, const QString& fond);
// Makes columns 0 and 2 of `g` as wide as the wider of `gauche` and `droite`.
void colonnes_egales(QGridLayout* g, QWidget* gauche, int largeur_droite_minimale);

// The shell of a screen, named after `nom` ("analyse", "vitesse"), all of the
// colour `fond`, built into the members given: the hidden frame `frame_<nom>`
// with a grid of three columns (column 1 stretches) and three rows (rows 1 and
// 2 stretch); the left menu `frame_menu_gauche_<nom>` in column 0 over the
// three rows, held left; the title frame `titre_<nom>` in row 0, column 1,
// held to the top, holding the screen's title `texte_titre` (30 px left and
// right, 10 px above and below). The caller fills the menu, then balances the
// columns with colonnes_egales.
struct CoquilleEcran {
    QFrame*& ecran;
    QGridLayout*& grille;
    QFrame*& menu_gauche;
    QFrame*& titre;
    QLabel*& label_titre;
};
void construire_coquille_ecran(const CoquilleEcran& membres, QWidget* parent, const QString& nom,
                               const QString& texte_titre, const QString& fond);
