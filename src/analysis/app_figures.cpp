#include "analysis/app_figures.h"

#include <qcustomplot.h>

#include "app/screen_frames.h"
#include "plot/navigation_toolbar.h"
#include "widgets/grid_place.h"

QCustomPlot* nouvelle_figure(QWidget* parent, const char* nom) {
    auto* f = new QCustomPlot(parent);
    f->setObjectName(nom);
    f->setMinimumSize(100, 80);
    // Curves are min/max columns: antialiasing them costs much on long sounds
    // and changes nothing visible.
    f->setNotAntialiasedElements(QCP::aePlottables);
    f->setNoAntialiasingOnDrag(true);
    return f;
}

void placer_figure(QFrame* panneau, QCustomPlot* figure, NavigationToolbar* barre) {
    QGridLayout* g = grille_de(panneau);
    g->setRowStretch(0, 1);
    g->setColumnStretch(0, 1);
    placer(g, figure, {0, 0, 1, 1, QMargins(15, 15, 5, 10), {}});
    placer(g, barre, {1, 0, 1, 1, {}, {}});
}
