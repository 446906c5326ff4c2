// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/overlay_layer.h"

#include <QPointer>
#include <QTimer>

namespace {
// Finds or makes the plot's buffered top layer and redraws it alone, at once or through a
// zero-delay timer, with a property on the plot merging requests made before the timer fires.
const char* const kPendingProperty = "vt_overlayReplotPending";
}  // namespace

QCPLayer* overlayLayer(QCustomPlot* plot) {
    // QCustomPlot's own top layer: another buffered layer would cost every full replot
    // one more buffer to clear and compose.
    QCPLayer* layer = plot->layer(QStringLiteral("overlay"));
    if (!layer) {
        plot->addLayer(QStringLiteral("overlay"), plot->layer(plot->layerCount() - 1));
        layer = plot->layer(QStringLiteral("overlay"));
    }
    // Only a buffered layer can be redrawn without the others.
    if (layer->mode() != QCPLayer::lmBuffered) layer->setMode(QCPLayer::lmBuffered);
    return layer;
}

void replotOverlay(QCustomPlot* plot) { overlayLayer(plot)->replot(); }

void replotOverlayWhenIdle(QCustomPlot* plot) {
    if (plot->property(kPendingProperty).toBool()) return;
    plot->setProperty(kPendingProperty, true);
    QPointer<QCustomPlot> guard(plot);
    QTimer::singleShot(0, plot, [guard] {
        if (!guard) return;
        // Cleared before the redraw, so a request made during it starts a new timer.
        guard->setProperty(kPendingProperty, false);
        replotOverlay(guard);
    });
}

double pointsToPixels(const QCustomPlot* plot, double points) {
    // A point is 1/72 inch: at 96 dpi, 12 points give 16 pixels.
    return points * plot->logicalDpiY() / 72.0;
}
