// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

// The buffered layer on top of the plot (QCustomPlot's "overlay") on which
// selections, cursors, the zoom rectangle and labels are drawn. Redrawing it alone
// leaves the curves' picture as it is, so changes of these marks never redraw a curve.
QCPLayer* overlayLayer(QCustomPlot* plot);

// Redraws the overlay layer now (falls back to a full replot when the plot's
// buffers are not ready, e.g. before the first replot or after a resize).
void replotOverlay(QCustomPlot* plot);

// Redraws the overlay layer once at the next idle moment, however often it is asked.
void replotOverlayWhenIdle(QCustomPlot* plot);

// Converts typographic points to the plot's pixels.
double pointsToPixels(const QCustomPlot* plot, double points);
