// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QMargins>
#include <QString>

// A new, empty figure named `name` in `parent`, set up for long curves (curves drawn
// without antialiasing, nothing antialiased while the view is dragged).
QCustomPlot* newFigure(QWidget* parent, const QString& name);

// Lays out a graph panel: `figure` with `figureMargins` around it, taking the spare
// space, above `toolbar`, which spans the panel's whole width. Uses the panel's grid
// layout (made when it has none), cells (0, 0) and (1, 0).
void placeFigure(QWidget* panel, QCustomPlot* figure, QWidget* toolbar,
                 const QMargins& figureMargins);

// The fixed look of the program's graphs.
struct FigureStyle {
    bool hasTitle = true;  // false: no title row above the axes
    QString title{};
    QColor titleColor = Qt::black;
    QString titleFontFamily{};     // empty: the application's font
    double titleGapPoints = 20.0;  // between the title and the axes
    QString xLabel{};
    QString yLabel{};
    QString labelFontFamily{};  // axis labels and tick labels
    double xLabelPaddingPoints = 15.0;
    double yLabelPaddingPoints = 20.0;
    bool yTickLabels = true;  // false: the vertical axis keeps its ticks, without numbers
    // Both axes hidden with their ticks, numbers, labels and grids: only the four
    // frame lines of the axes are drawn.
    bool axesHidden = false;
    QColor frameColor = Qt::black;  // the four frame lines of the axes
    // A legend in the upper right corner of the axes, at this size (0: no legend).
    double legendFontPoints = 0.0;
};

// Title 20 pt bold above the axes, axis labels 16 pt bold, tick labels 10 pt, ticks
// outwards, major grid in QCustomPlot's default style, minor ticks and a minor grid
// "#333333" at opacity 0.6, dotted, 0.5 pt wide; top and right axes drawn as a frame
// without ticks; white background; numbers with a decimal point under every locale.
// Call once per plot; returns the title (null without one).
QCPTextElement* setupFigure(QCustomPlot* plot, const FigureStyle& style);

// The title made by setupFigure (null before).
QCPTextElement* figureTitle(QCustomPlot* plot);
void setFigureTitle(QCustomPlot* plot, const QString& text, const QColor& color);
