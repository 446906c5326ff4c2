// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <QString>

// The fixed look of the program's graphs.
struct FigureStyle {
    QString title;
    QColor titleColor = Qt::black;
    QString titleFontFamily;       // empty: the application's font
    double titleGapPoints = 20.0;  // between the title and the axes
    QString xLabel;
    QString yLabel;
    QString labelFontFamily;  // axis labels and tick labels
    double xLabelPaddingPoints = 15.0;
    double yLabelPaddingPoints = 20.0;
    bool yTickLabels = true;  // false: the vertical axis keeps its ticks, without numbers
};

// Title 20 pt bold above the axes, axis labels 16 pt bold, tick labels 10 pt, ticks
// outwards, major grid in QCustomPlot's default style, minor ticks and a minor grid
// "#333333" at opacity 0.6, dotted, 0.5 pt wide; top and right axes drawn as a frame
// without ticks; white background. Call once per plot; returns the title.
QCPTextElement* setupFigure(QCustomPlot* plot, const FigureStyle& style);

// The title made by setupFigure (null before).
QCPTextElement* figureTitle(QCustomPlot* plot);
void setFigureTitle(QCustomPlot* plot, const QString& text, const QColor& color);
