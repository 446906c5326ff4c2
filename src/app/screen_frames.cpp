/*
 * Builds styled frames with an empty grid without margins, screen titles, and side columns of
 * equal minimum width.
 */
#include "app/screen_frames.h"

#include "widgets/fonts.h"

QFrame* cadre(QWidget* parent, const char* nom, const QString& fond) {
    auto* f = new QFrame(parent);
    f->setObjectName(nom);
    // The selector must match the object name set above, or the colour would not apply.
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
    // A hint of 300 against a minimum of 260 gives both columns 300.
    const int w = std::max(gauche->sizeHint().width(), largeur_droite_minimale);
    g->setColumnMinimumWidth(0, w);
    g->setColumnMinimumWidth(2, w);
}
