// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

#include <memory>
#include <vector>

#include "plot/minmax_summary.h"
#include "plot/uniform_grid.h"

// A curve through uniformly spaced points (a sound against time, a spectrum against
// frequency) whose drawing cost follows the plot's pixel width, not the number of
// points. Where a pixel column holds two points or more it draws, per column, a
// vertical line from the lowest to the highest point and joins neighbouring columns,
// which gives the same picture as joining every point (no peak is ever missed);
// otherwise it joins the points themselves. Non-finite values are not drawn and
// never enter the ranges. One point or none draws nothing.
// Dense columns are filled with the pen's colour at its width (its dash pattern is
// not used there). The key axis must be horizontal, linear and not reversed.
class WaveformPlottable : public QCPAbstractPlottable {
    Q_OBJECT
public:
    // Registered with, and owned by, the plot of keyAxis.
    WaveformPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Shares the values (no copy) and builds their summary here.
    void setData(std::shared_ptr<const std::vector<double>> values, UniformGrid grid);
    // Takes a summary built elsewhere (for instance on a worker thread).
    void setData(std::shared_ptr<const MinMaxSummary> summary, UniformGrid grid);
    // Samples at `sampleRate`: sample i at i / sampleRate.
    void setSamples(std::shared_ptr<const std::vector<double>> samples, double sampleRate);
    void clearData();

    // Draws every value times `scale` (> 0) without touching the summary, so that
    // enlarging a curve costs one replot whatever its length. 1 by default.
    void setValueScale(double scale);
    double valueScale() const { return m_valueScale; }
    // Value i as drawn (times the scale).
    double drawnValue(int64_t i) const { return (*m_summary->values())[i] * m_valueScale; }

    const std::shared_ptr<const MinMaxSummary>& summary() const { return m_summary; }
    const UniformGrid& grid() const { return m_grid; }
    int64_t pointCount() const { return m_summary ? m_summary->size() : 0; }

    // Index range [first, last] of the points whose key lies in [lower, upper];
    // first > last when there is none.
    std::pair<int64_t, int64_t> indexRange(double lower, double upper) const;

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
    void drawPoints(QCPPainter* painter, int64_t first, int64_t last, double a, double b) const;
    void drawColumns(QCPPainter* painter, int columnLeft, int columnRight, double a,
                     double b) const;

    std::shared_ptr<const MinMaxSummary> m_summary;
    UniformGrid m_grid;
    double m_valueScale = 1.0;
};
