// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/waveform_plottable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Margin around the axes within which drawn points stay; beyond it lines are cut,
// since the raster engine is slow or wrong with far-away coordinates.
constexpr double kClipMargin = 8.0;

// Liang-Barsky clipping of segment p-q to box; false when nothing is left.
bool clipSegment(QPointF& p, QPointF& q, const QRectF& box) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    const double pk[4] = {-dx, dx, -dy, dy};
    const double qk[4] = {p.x() - box.left(), box.right() - p.x(), p.y() - box.top(),
                          box.bottom() - p.y()};
    for (int k = 0; k < 4; ++k) {
        if (pk[k] == 0.0) {
            if (qk[k] < 0.0) return false;
            continue;
        }
        const double t = qk[k] / pk[k];
        if (pk[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPointF start = p;
    p = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    q = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Index of the first point whose pixel a + b*i is at or right of `pixel`, in [0, n].
int64_t firstIndexAtPixel(double pixel, double a, double b, int64_t n) {
    const double i = std::ceil((pixel - a) / b);
    if (!(i > 0)) return 0;
    if (i >= static_cast<double>(n)) return n;
    return static_cast<int64_t>(i);
}

}  // namespace

WaveformPlottable::WaveformPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {
    setSelectable(QCP::stNone);
}

void WaveformPlottable::setData(std::shared_ptr<const std::vector<double>> values,
                                UniformGrid grid) {
    setData(values ? std::make_shared<const MinMaxSummary>(std::move(values)) : nullptr, grid);
}

void WaveformPlottable::setData(std::shared_ptr<const MinMaxSummary> summary, UniformGrid grid) {
    m_summary = std::move(summary);
    m_grid = grid;
}

void WaveformPlottable::setSamples(std::shared_ptr<const std::vector<double>> samples,
                                   double sampleRate) {
    setData(std::move(samples), UniformGrid{0.0, 1.0, sampleRate});
}

void WaveformPlottable::setValueScale(double scale) {
    if (scale > 0 && std::isfinite(scale)) m_valueScale = scale;
}

void WaveformPlottable::clearData() {
    m_summary.reset();
    m_grid = UniformGrid{};
}

std::pair<int64_t, int64_t> WaveformPlottable::indexRange(double lower, double upper) const {
    const int64_t n = pointCount();
    if (n == 0 || !m_grid.isValid() || !(lower <= upper)) return {0, -1};
    auto clampIndex = [n](double i) -> int64_t {
        if (!(i > 0)) return 0;
        if (i > static_cast<double>(n - 1)) return n - 1;
        return static_cast<int64_t>(i);
    };
    // The estimate from index() may be one off through rounding; settle it on x().
    int64_t first = clampIndex(std::ceil(m_grid.index(lower)));
    while (first > 0 && m_grid.x(first - 1) >= lower) --first;
    while (first < n && m_grid.x(first) < lower) ++first;
    int64_t last = clampIndex(std::floor(m_grid.index(upper)));
    while (last < n - 1 && m_grid.x(last + 1) <= upper) ++last;
    while (last >= 0 && m_grid.x(last) > upper) --last;
    return {first, last};
}

double WaveformPlottable::selectTest(const QPointF&, bool, QVariant*) const { return -1.0; }

QCPRange WaveformPlottable::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    foundRange = false;
    const int64_t n = pointCount();
    if (n == 0 || !m_grid.isValid() || !m_summary->whole().isValid()) return QCPRange();
    int64_t first = 0, last = n - 1;
    const double inf = std::numeric_limits<double>::infinity();
    if (inSignDomain == QCP::sdPositive) {
        first = indexRange(std::nextafter(0.0, inf), inf).first;
    } else if (inSignDomain == QCP::sdNegative) {
        last = indexRange(-inf, std::nextafter(0.0, -inf)).second;
    }
    if (first > last || first >= n || last < 0) return QCPRange();
    foundRange = true;
    return QCPRange(m_grid.x(first), m_grid.x(last));
}

QCPRange WaveformPlottable::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                          const QCPRange& inKeyRange) const {
    foundRange = false;
    const int64_t n = pointCount();
    if (n == 0) return QCPRange();
    int64_t first = 0, last = n - 1;
    if (!(inKeyRange == QCPRange())) {
        std::tie(first, last) = indexRange(inKeyRange.lower, inKeyRange.upper);
        if (first > last) return QCPRange();
    }
    const MinMaxSummary::Extent e =
        (first == 0 && last == n - 1) ? m_summary->whole() : m_summary->extent(first, last + 1);
    if (!e.isValid()) return QCPRange();
    if (inSignDomain == QCP::sdBoth || (inSignDomain == QCP::sdPositive && e.min > 0) ||
        (inSignDomain == QCP::sdNegative && e.max < 0)) {
        foundRange = true;
        return QCPRange(e.min * m_valueScale, e.max * m_valueScale);
    }
    // Logarithmic axes only: the extent of one sign needs a pass over the values.
    const bool positive = inSignDomain == QCP::sdPositive;
    MinMaxSummary::Extent signed_ = MinMaxSummary::emptyExtent();
    const std::vector<double>& v = *m_summary->values();
    for (int64_t i = first; i <= last; ++i) {
        const double x = v[i];
        if (!std::isfinite(x) || (positive ? !(x > 0) : !(x < 0))) continue;
        signed_.min = std::min(signed_.min, x);
        signed_.max = std::max(signed_.max, x);
    }
    if (!signed_.isValid()) return QCPRange();
    foundRange = true;
    return QCPRange(signed_.min * m_valueScale, signed_.max * m_valueScale);
}

void WaveformPlottable::draw(QCPPainter* painter) {
    const int64_t n = pointCount();
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    if (n < 2 || !m_grid.isValid() || !keyAxis || !valueAxis) return;
    if (keyAxis->orientation() != Qt::Horizontal || keyAxis->scaleType() != QCPAxis::stLinear ||
        keyAxis->rangeReversed() || valueAxis->orientation() != Qt::Vertical)
        return;
    const QCPRange range = keyAxis->range();
    const QRect rect = keyAxis->axisRect()->rect();
    if (rect.width() <= 0 || rect.height() <= 0 || !(range.size() > 0)) return;

    // Pixel of point i is a + b*i, as QCPAxis::coordToPixel would give it.
    const double pixelsPerUnit = rect.width() / range.size();
    const double a = rect.left() + (m_grid.x0 - range.lower) * pixelsPerUnit;
    const double b = m_grid.step() * pixelsPerUnit;
    if (!std::isfinite(a) || !(b > 0) || !std::isfinite(b)) return;

    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    const int left = rect.left();
    const int right = rect.left() + rect.width() - 1;
    if (b >= 0.5) {
        // Fewer than two points per column: join the points themselves.
        const int64_t first = std::max<int64_t>(0, firstIndexAtPixel(left, a, b, n) - 1);
        const int64_t last = std::min<int64_t>(n - 1, firstIndexAtPixel(right + 1, a, b, n));
        applyDefaultAntialiasingHint(painter);
        drawPoints(painter, first, last, a, b);
    } else {
        // The columns the points cover, clamped to the axes while still in double: a
        // view far from the data puts them billions of pixels away.
        const double firstPixel = std::max<double>(left, std::floor(a));
        const double lastPixel = std::min<double>(right, std::floor(a + b * (n - 1)));
        if (!(firstPixel <= lastPixel)) return;
        // Columns are exact pixels: no antialiasing needed.
        painter->setAntialiasing(false);
        drawColumns(painter, static_cast<int>(firstPixel), static_cast<int>(lastPixel), a, b);
    }
}

void WaveformPlottable::drawPoints(QCPPainter* painter, int64_t first, int64_t last, double a,
                                   double b) const {
    const std::vector<double>& v = *m_summary->values();
    const QRectF box = QRectF(keyAxis()->axisRect()->rect())
                           .adjusted(-kClipMargin, -kClipMargin, kClipMargin, kClipMargin);
    QCPAxis* valueAxis = mValueAxis.data();
    std::vector<QPointF> line;
    // Qt strokes a wide polyline that doubles back on itself very slowly: wide pens
    // draw separate segments with round ends instead, which look joined.
    const bool wide = mPen.widthF() > 1.0;
    if (wide) {
        QPen pen = mPen;
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
    }
    auto flush = [&] {
        if (line.size() >= 2) {
            if (wide) {
                std::vector<QLineF> segments;
                segments.reserve(line.size() - 1);
                for (size_t k = 0; k + 1 < line.size(); ++k)
                    segments.emplace_back(line[k], line[k + 1]);
                painter->drawLines(segments.data(), static_cast<int>(segments.size()));
            } else {
                painter->drawPolyline(line.data(), static_cast<int>(line.size()));
            }
        }
        line.clear();
    };
    for (int64_t i = first; i < last; ++i) {
        if (!std::isfinite(v[i]) || !std::isfinite(v[i + 1])) {
            flush();
            continue;
        }
        QPointF p(a + b * i, valueAxis->coordToPixel(v[i] * m_valueScale));
        QPointF q(a + b * (i + 1), valueAxis->coordToPixel(v[i + 1] * m_valueScale));
        if (!clipSegment(p, q, box)) {
            flush();
            continue;
        }
        if (line.empty() || line.back() != p) {
            flush();
            line.push_back(p);
        }
        line.push_back(q);
    }
    flush();
}

void WaveformPlottable::drawColumns(QCPPainter* painter, int columnLeft, int columnRight, double a,
                                    double b) const {
    const int64_t n = pointCount();
    const std::vector<double>& v = *m_summary->values();
    QCPAxis* valueAxis = mValueAxis.data();
    const QRect rect = keyAxis()->axisRect()->rect();
    const double top = rect.top() - kClipMargin;
    const double bottom = rect.top() + rect.height() + kClipMargin;
    auto pixelY = [&](double value) {
        return std::clamp(valueAxis->coordToPixel(value * m_valueScale), top, bottom);
    };
    // Height at which the segment from point i-1 to point i crosses the left edge of
    // column c (NaN when one of them is not drawn).
    auto crossing = [&](int64_t i, int c) {
        if (i <= 0 || i >= n || !std::isfinite(v[i - 1]) || !std::isfinite(v[i]))
            return std::numeric_limits<double>::quiet_NaN();
        const double x0 = a + b * (i - 1), x1 = a + b * i;
        const double y0 = pixelY(v[i - 1]), y1 = pixelY(v[i]);
        return y0 + (y1 - y0) * (c - x0) / (x1 - x0);
    };

    // Each column is filled from the lowest to the highest height the joined points
    // reach in it: its own points and where the joins cross its two edges. This is the
    // full curve at pixel resolution, drawn as one rectangle per column (stroking
    // thousands of overlapping vertical lines with a wide pen costs seconds).
    const double penWidth = std::max(1.0, mPen.widthF());
    const int barWidth = std::max(1, static_cast<int>(std::lround(penWidth)));
    const double extra = (penWidth - 1.0) / 2.0;
    const QColor color = mPen.color();
    int64_t start = firstIndexAtPixel(columnLeft, a, b, n);
    double leftCrossing = crossing(start, columnLeft);
    for (int c = columnLeft; c <= columnRight; ++c) {
        const int64_t end = firstIndexAtPixel(c + 1.0, a, b, n);
        const double rightCrossing = crossing(end, c + 1);
        if (start < end) {
            const MinMaxSummary::Extent e = m_summary->extent(start, end);
            if (e.isValid()) {
                // A value axis may be reversed: take the pixel extent, not value order.
                const double p1 = pixelY(e.min), p2 = pixelY(e.max);
                double y1 = std::min(p1, p2), y2 = std::max(p1, p2);
                for (double y : {leftCrossing, rightCrossing}) {
                    if (std::isnan(y)) continue;
                    y1 = std::min(y1, y);
                    y2 = std::max(y2, y);
                }
                const int rowTop = static_cast<int>(std::floor(y1 - extra));
                const int rowEnd = std::max(rowTop + 1, static_cast<int>(std::ceil(y2 + extra)));
                painter->fillRect(QRect(c - (barWidth - 1) / 2, rowTop, barWidth, rowEnd - rowTop),
                                  color);
            }
        }
        start = end;
        leftCrossing = rightCrossing;
    }
}

void WaveformPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}
