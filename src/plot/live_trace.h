// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <cstdint>
#include <vector>

// A curve redrawn many times a second from values that change each time (the
// live view's frame, its spectrum): points uniformly spaced from x0 by dx.
// Its arrays are kept from one frame to the next, so a frame of the same
// length allocates nothing. Where a pixel column holds two points or more it
// is filled from their lowest to their highest value, otherwise the points
// are joined: the drawing costs one pass over the values. The key axis must
// be horizontal, linear and not reversed.
class LiveTrace : public QCPAbstractPlottable {
    Q_OBJECT
public:
    // Registered with, and owned by, the plot of keyAxis.
    LiveTrace(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Copies `count` values; point i at x0 + i * dx (dx > 0).
    void setFrame(const float* values, std::int64_t count, double x0, double dx);
    void clearFrame() { m_values.clear(); }
    std::int64_t pointCount() const { return static_cast<std::int64_t>(m_values.size()); }
    const std::vector<float>& values() const { return m_values; }
    double x0() const { return m_x0; }
    double dx() const { return m_dx; }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    std::vector<float> m_values;
    double m_x0 = 0.0;
    double m_dx = 1.0;
    std::vector<QPointF> m_points;  // reused by draw()
};
