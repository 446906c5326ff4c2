#pragma once
// Small builders shared by the screens: frames of the background colour with
// a grid, and the big green screen titles.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

QFrame* cadre(QWidget* parent, const char* nom, const QString& fond);
inline QGridLayout* grille_de(QWidget* w) { return qobject_cast<QGridLayout*>(w->layout()); }
QLabel* titre_ecran(QWidget* parent, const QString& texte, const QString& fond);
// Makes columns 0 and 2 of `g` as wide as the wider of `gauche` and `droite`.
void colonnes_egales(QGridLayout* g, QWidget* gauche, int largeur_droite_minimale);
