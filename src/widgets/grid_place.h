#pragma once
// Grid placement with per-cell padding, as the screens are laid out: a widget
// sits in a cell with its own margins (which a plain QGridLayout lacks), and
// can be taken off the grid without being destroyed.
#include <QGridLayout>
#include <QMargins>
#include <QWidget>

struct Cellule {
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
    QMargins marges;           // left, top, right, bottom, in pixels
    Qt::Alignment alignement;  // empty: the widget fills its cell
};

// Places `widget` in `layout` at `cellule` and shows it. A widget already in
// the layout is moved.
void placer(QGridLayout* layout, QWidget* widget, const Cellule& cellule);

// Takes `widget` off `layout` and hides it; does nothing when it is not there.
void retirer(QGridLayout* layout, QWidget* widget);

bool est_place(const QGridLayout* layout, const QWidget* widget);
