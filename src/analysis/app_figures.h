#pragma once
// Graph panels of the analysis screen: a figure with its margins above its
// toolbar, in a white frame.
class QCustomPlot;
class QFrame;
class QWidget;
class NavigationToolbar;

QCustomPlot* nouvelle_figure(QWidget* parent, const char* nom);
// The figure with 15 px left, 5 px right, 15 px above and 10 px below, the
// toolbar along the bottom edge across the whole width.
void placer_figure(QFrame* panneau, QCustomPlot* figure, NavigationToolbar* barre);
