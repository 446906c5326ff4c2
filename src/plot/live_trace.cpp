// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/live_trace.h"

#include <algorithm>
#include <cmath>

// Draws a curve from a copied frame of evenly spaced values. setFrame stores the values and their
// spacing without asking for a redraw; at the next replot draw() works out which points are in
// view and either joins them or reduces them to one vertical stroke per pixel column. Mouse
// selection is turned off, and the range queries serve the plot's axis rescaling.
LiveTrace::LiveTrace(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void LiveTrace::setFrame(const float* values, std::int64_t count, double x0, double dx) {
    // A negative count gives an empty frame.
    m_values.assign(values, values + std::max<std::int64_t>(count, 0));
    m_x0 = x0;
    // A zero, negative or NaN step becomes 1, as draw() needs a positive distance between points.
    m_dx = dx > 0 ? dx : 1.0;
}

// A negative distance tells the plot that the curve was not hit.
double LiveTrace::selectTest(const QPointF&, bool, QVariant*) const { return -1.0; }

QCPRange LiveTrace::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = !m_values.empty();
    return foundRange ? QCPRange(m_x0, m_x0 + m_dx * double(m_values.size() - 1)) : QCPRange();
}

QCPRange LiveTrace::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = false;
    float lo = 0, hi = 0;
    for (const float v : m_values) {
        if (!std::isfinite(v)) continue;
        // The first finite value sets both bounds; starting from 0 would wrongly pull 0 into the
        // range.
        if (!foundRange) lo = hi = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        foundRange = true;
    }
    return QCPRange(lo, hi);
}

void LiveTrace::draw(QCPPainter* painter) {
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    const auto n = static_cast<std::int64_t>(m_values.size());
    if (n < 2 || !keyAxis || !valueAxis || keyAxis->rangeReversed()) return;
    const QCPRange range = keyAxis->range();
    const QRect rect = keyAxis->axisRect()->rect();
    // Written as a negation so that a NaN size is refused too.
    if (rect.width() <= 0 || !(range.size() > 0)) return;
    // Pixel of point i is a + b*i.
    const double perUnit = rect.width() / range.size();
    const double a = rect.left() + (m_x0 - range.lower) * perUnit;
    const double b = m_dx * perUnit;
    if (!std::isfinite(a) || !(b > 0) || !std::isfinite(b)) return;
    // Only the points over the axes, and one beyond each side.
    auto index = [&](double pixel) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((pixel - a) / b)), 0,
                                        n - 1);
    };
    // With the axes from pixel 50 to 250, a = 20 and b = 10, the left edge falls on point 3 and
    // the right edge on point 23, so points 2 to 24 are drawn and the line runs on past both
    // sides.
    const std::int64_t first = std::max<std::int64_t>(0, index(rect.left()) - 1);
    const std::int64_t last = std::min<std::int64_t>(n - 1, index(rect.right() + 1.0) + 1);
    if (first >= last) return;
    // Values far out of range are held 8 pixels beyond the axes, which keeps coordinates small
    // while the line still leaves the visible area.
    const double top = rect.top() - 8.0, bottom = rect.bottom() + 8.0;
    auto y = [&](float v) { return std::clamp(valueAxis->coordToPixel(v), top, bottom); };
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    m_points.clear();
    // From half a pixel per point upwards, at most about two points share a column and joining
    // them is cheap.
    if (b >= 0.5) {
        applyDefaultAntialiasingHint(painter);
        for (std::int64_t i = first; i <= last; ++i)
            if (std::isfinite(m_values[i])) m_points.emplace_back(a + b * double(i), y(m_values[i]));
    } else {
        // Per pixel column, down to its lowest and up to its highest value:
        // the joined curve at pixel resolution.
        painter->setAntialiasing(false);
        std::int64_t i = first;
        while (i <= last) {
            const double column = std::floor(a + b * double(i));
            float lo = m_values[i], hi = m_values[i];
            std::int64_t j = i + 1;
            // With a = 10 and b = 0.25, points 0 to 3 fall in column 10 and point 4 opens column
            // 11.
            for (; j <= last && std::floor(a + b * double(j)) == column; ++j) {
                lo = std::min(lo, m_values[j]);
                hi = std::max(hi, m_values[j]);
            }
            if (std::isfinite(lo) && std::isfinite(hi)) {
                // Each column adds its top then its bottom, and the polyline links that bottom to
                // the next column's top.
                m_points.emplace_back(column, y(hi));
                m_points.emplace_back(column, y(lo));
            }
            i = j;
        }
    }
    // One point makes no line.
    if (m_points.size() >= 2)
        painter->drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
}

void LiveTrace::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}
