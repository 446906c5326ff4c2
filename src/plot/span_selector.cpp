// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/span_selector.h"

#include <algorithm>
#include <cmath>

#include "plot/navigation_toolbar.h"
#include "plot/overlay_layer.h"

namespace {

// Turns mouse presses, motions and releases into an interval [m_min, m_max], shown as a tinted
// rectangle between two edge lines. onPressed picks the kind of drag and records its starting
// values, onMoved derives the bounds from them, and onReleased ends the drag and decides whether
// the selection stays shown. updateItems copies the bounds and visibility to the three items and
// replots the overlay. The user callbacks run last, once the state and the items agree.
constexpr double kFillOpacity = 0.08;
constexpr double kEdgeWidthPoints = 0.8;

// Horizontal position in plot coordinates, vertical in fractions of the axes height.
void placeAcrossAxes(QCPItemPosition* position, QCPAxisRect* rect, double y) {
    position->setAxisRect(rect);
    position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    // The horizontal part follows pans and zooms, while the vertical part spans the axes at any
    // range, with 0 at the top and 1 at the bottom. Coordinates come after the types, since
    // changing a type converts them.
    position->setTypeX(QCPItemPosition::ptPlotCoords);
    position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    position->setCoords(0.0, y);
}

QCPItemLine* makeEdge(QCustomPlot* plot) {
    auto* line = new QCPItemLine(plot);
    line->setLayer(overlayLayer(plot));
    line->setSelectable(false);
    line->setClipAxisRect(plot->axisRect());
    line->setAntialiased(false);  // crisp edges
    placeAcrossAxes(line->start, plot->axisRect(), 0.0);
    placeAcrossAxes(line->end, plot->axisRect(), 1.0);
    line->setVisible(false);
    return line;
}

}  // namespace

SpanSelector::SpanSelector(QCustomPlot* plot, const NavigationToolbar* toolbar)
    : QObject(plot), m_plot(plot), m_toolbar(toolbar) {
    m_fill = new QCPItemRect(plot);
    m_fill->setLayer(overlayLayer(plot));
    m_fill->setSelectable(false);
    m_fill->setClipAxisRect(plot->axisRect());
    m_fill->setPen(Qt::NoPen);
    placeAcrossAxes(m_fill->topLeft, plot->axisRect(), 0.0);
    placeAcrossAxes(m_fill->bottomRight, plot->axisRect(), 1.0);
    m_fill->setVisible(false);
    m_minLine = makeEdge(plot);
    m_maxLine = makeEdge(plot);
    // setColor uses all three items, so they must exist by now.
    setColor(m_color);

    PlotEvents* events = PlotEvents::of(plot);
    // Slots of one signal run in the order of their connection, so handlers connected later find
    // the selection already updated.
    connect(events, &PlotEvents::pressed, this, &SpanSelector::onPressed);
    connect(events, &PlotEvents::moved, this, &SpanSelector::onMoved);
    connect(events, &PlotEvents::released, this, &SpanSelector::onReleased);
}

SpanSelector::~SpanSelector() {
    // A plot being destroyed deletes its items before its child objects. The pointers are then
    // null and m_plot is left untouched.
    for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(m_fill.data()),
                                  static_cast<QCPAbstractItem*>(m_minLine.data()),
                                  static_cast<QCPAbstractItem*>(m_maxLine.data())})
        if (item) m_plot->removeItem(item);
}

void SpanSelector::setOnMove(std::function<void(double, double)> callback) {
    m_onMove = std::move(callback);
}

void SpanSelector::setOnSelect(std::function<void(double, double)> callback) {
    m_onSelect = std::move(callback);
}

void SpanSelector::setColor(const QColor& color) {
    m_color = color;
    QColor fill = color;
    // The fill opacity replaces the colour's own alpha, while the edges keep it.
    fill.setAlphaF(kFillOpacity);
    m_fill->setBrush(fill);
    QPen edge(color);
    edge.setWidthF(pointsToPixels(m_plot, kEdgeWidthPoints));
    m_minLine->setPen(edge);
    m_maxLine->setPen(edge);
}

void SpanSelector::setSelection(double min, double max) {
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    m_shown = true;
    updateItems();
}

void SpanSelector::clear() {
    // Ending the drag makes its remaining motions and its release do nothing. The bounds keep
    // their last values.
    m_drag = Drag::None;
    m_shown = false;
    updateItems();
}

bool SpanSelector::navigationActive() const {
    return m_toolbar && m_toolbar->mode() != NavigationToolbar::Mode::None;
}

void SpanSelector::onPressed(const PlotMouseEvent& e) {
    // A second button pressed during a drag is ignored, and onReleased waits for the button
    // remembered here.
    if (m_drag != Drag::None || !e.inAxes || navigationActive()) return;
    m_button = e.button;
    m_pressX = e.x;
    m_minAtPress = m_min;
    m_maxAtPress = m_max;
    if (m_shown) {
        // Distances are taken in pixels, so the grab zone is equally wide at any zoom.
        const double px = e.pos.x();
        const double toMin = std::abs(px - m_plot->xAxis->coordToPixel(m_min));
        const double toMax = std::abs(px - m_plot->xAxis->coordToPixel(m_max));
        // Edges are tested before the inside, so a narrow selection is resized rather than moved.
        // With edges at pixels 100 and 108, a press at 105 takes the maximum, 3 pixels away; a tie
        // takes the minimum.
        if (std::min(toMin, toMax) <= kGrabPixels) {
            m_drag = toMin <= toMax ? Drag::MinEdge : Drag::MaxEdge;
            // The opposite edge stays fixed. onMoved sorts it against the pointer, so an edge can
            // be dragged across it: anchor 2 and pointer 1 give [1, 2].
            m_anchor = m_drag == Drag::MinEdge ? m_max : m_min;
            return;
        }
        if (e.x >= m_min && e.x <= m_max) {
            m_drag = Drag::Whole;
            return;
        }
    }
    // A new selection: the old one vanishes until the pointer moves.
    m_drag = Drag::New;
    m_anchor = e.x;
    // A click without motion leaves a width of zero, which onReleased drops under the default
    // minimum span.
    m_min = m_max = e.x;
    if (m_shown) {
        m_shown = false;
        updateItems();
    }
}

void SpanSelector::onMoved(const PlotMouseEvent& e) {
    if (m_drag == Drag::None || navigationActive()) return;
    const double x = e.x;  // also beyond the visible range
    if (m_drag == Drag::Whole) {
        // The shift is measured from the press, not from the previous motion, so rounding doesn't
        // build up. [2, 5] pressed at 3 and dragged to 4.5 becomes [3.5, 6.5].
        const double shift = x - m_pressX;
        m_min = m_minAtPress + shift;
        m_max = m_maxAtPress + shift;
    } else {
        m_min = std::min(m_anchor, x);
        m_max = std::max(m_anchor, x);
    }
    m_shown = true;
    updateItems();
    if (m_onMove) m_onMove(m_min, m_max);
}

void SpanSelector::onReleased(const PlotMouseEvent& e) {
    // The toolbar's mode is not asked here, so a drag still ends if navigation was switched on
    // meanwhile.
    if (m_drag == Drag::None || e.button != m_button) return;
    // Cleared before the callback, which therefore sees isDragging() as false.
    m_drag = Drag::None;
    if (m_max - m_min <= m_minimumSpan) m_shown = false;
    updateItems();
    if (m_onSelect) m_onSelect(m_min, m_max);
}

void SpanSelector::updateItems() {
    // The plot can delete the items on its own, which nulls these pointers.
    if (!m_fill || !m_minLine || !m_maxLine) return;
    m_fill->topLeft->setCoords(m_min, 0.0);
    m_fill->bottomRight->setCoords(m_max, 1.0);
    m_minLine->start->setCoords(m_min, 0.0);
    m_minLine->end->setCoords(m_min, 1.0);
    m_maxLine->start->setCoords(m_max, 0.0);
    m_maxLine->end->setCoords(m_max, 1.0);
    m_fill->setVisible(m_shown);
    m_minLine->setVisible(m_shown);
    m_maxLine->setVisible(m_shown);
    replotOverlay(m_plot);
}
