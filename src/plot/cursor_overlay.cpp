// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/cursor_overlay.h"

#include "plot/overlay_layer.h"

// Draws a vertical line at one x by moving a single line item between hidden and shown, with a
// redraw of the overlay layer on each change. Both ends take x in axis coordinates and y as a
// ratio of the axis rect, 0 at the top and 1 at the bottom, so the line keeps its full height
// whatever the vertical range.
CursorOverlay::CursorOverlay(QCustomPlot* plot) : QObject(plot), m_plot(plot) {
    m_line = new QCPItemLine(plot);
    m_line->setLayer(overlayLayer(plot));
    m_line->setSelectable(false);
    m_line->setClipAxisRect(plot->axisRect());
    for (QCPItemPosition* p : {m_line->start, m_line->end}) {
        p->setAxisRect(plot->axisRect());
        p->setAxes(plot->xAxis, plot->yAxis);
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    m_line->setPen(QPen(QColor(0xd6, 0x00, 0x93), 1.0));
    m_line->setAntialiased(false);  // a crisp one-pixel line, not two faint ones
    m_line->setVisible(false);
}

CursorOverlay::~CursorOverlay() {
    // The plot deletes its items before its child objects, so the line may already be gone here.
    if (m_line) m_plot->removeItem(m_line);
}

void CursorOverlay::setPen(const QPen& pen) { m_line->setPen(pen); }

void CursorOverlay::showAt(double x) {
    if (m_shown && x == m_x) return;
    m_x = x;
    m_shown = true;
    m_line->start->setCoords(x, 0.0);
    m_line->end->setCoords(x, 1.0);
    m_line->setVisible(true);
    replotOverlay(m_plot);
}

void CursorOverlay::hide() {
    if (!m_shown) return;
    m_shown = false;
    m_line->setVisible(false);
    replotOverlay(m_plot);
}
