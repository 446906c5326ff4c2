// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "plot/waveform_plottable.h"

namespace {

// Checks WaveformPlottable through the pixels it paints and through its range and index queries.
// Plots are rendered to images without being shown, and redColumns reduces each image to the lit
// extent of every pixel column. Such extents are compared with a QCPGraph that joins every sample,
// or must be empty where nothing may be drawn. The remaining tests compare ranges, grid positions
// and index ranges with values worked out directly. Curves must use this colour, because
// redColumns looks for strong red only.
const QColor kCurve(255, 0, 0);

// A plot without grid whose only red pixels are the curve's.
std::unique_ptr<QCustomPlot> bareGraphPlot() {
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(420, 260);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    return plot;
}

// Image rows count downwards, so top is the smaller number. Both stay -1 in a column without curve
// pixels.
struct ColumnExtent {
    int top = -1;
    int bottom = -1;
};

// Highest and lowest red pixel of each column inside the axes (borders left out).
std::vector<ColumnExtent> redColumns(QCustomPlot& plot) {
    const QImage image = plot.toPixmap(plot.width(), plot.height()).toImage();
    // Read after the rendering, because drawing is what lays out the axes.
    const QRect r = plot.axisRect()->rect().adjusted(2, 2, -2, -2);
    std::vector<ColumnExtent> columns(r.width());
    for (int x = r.left(); x <= r.right(); ++x) {
        ColumnExtent& c = columns[x - r.left()];
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 200 && p.green() < 90 && p.blue() < 90) {
                // Rows are visited from the top, so the first hit fixes top and the last one
                // leaves bottom.
                if (c.top < 0) c.top = y;
                c.bottom = y;
            }
        }
    }
    return columns;
}

std::shared_ptr<std::vector<double>> spikySignal(int64_t n) {
    // A fixed seed gives the same signal on every run.
    std::mt19937_64 rng(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    auto v = std::make_shared<std::vector<double>>(n);
    for (int64_t i = 0; i < n; ++i) (*v)[i] = 0.5 * std::sin(2 * M_PI * 7.0 * i / n) + noise(rng);
    // Isolated one-sample peaks, both ways.
    for (int64_t i = 1234; i < n; i += 15013) (*v)[i] = (i / 15013) % 2 ? 0.95 : -0.95;
    return v;
}

// Fractions below 0 or above 1 show empty space beside the data.
struct ZoomCase {
    const char* name;
    double lower;  // fraction of the data
    double upper;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class WaveformPicture : public ::testing::TestWithParam<ZoomCase> {};

// Hull of the lit pixels of columns x-1 .. x+1.
ColumnExtent hull(const std::vector<ColumnExtent>& columns, size_t x) {
    ColumnExtent h;
    // The index is unsigned, so column 0 needs its own case: 0 - 1 would wrap around.
    for (size_t i = (x == 0 ? 0 : x - 1); i <= std::min(x + 1, columns.size() - 1); ++i) {
        // An unlit column has top -1, which would otherwise win the minimum. If all the neighbours
        // are unlit, the result keeps top at -1.
        if (columns[i].top < 0) continue;
        h.top = h.top < 0 ? columns[i].top : std::min(h.top, columns[i].top);
        h.bottom = std::max(h.bottom, columns[i].bottom);
    }
    return h;
}

// Every lit column of `a` lies within the neighbouring columns of `b`, give or take
// a pixel: where the raster puts a steep join (this column or the next) may differ.
void expectWithinOnePixel(const std::vector<ColumnExtent>& a, const std::vector<ColumnExtent>& b,
                          const char* what) {
    // Tests one direction only: lit columns of b that are dark in a go unnoticed, so callers
    // compare both ways round.
    for (size_t x = 0; x < a.size(); ++x) {
        if (a[x].top < 0) continue;
        const ColumnExtent h = hull(b, x);
        // Leaves only this helper on failure; the calling test goes on.
        ASSERT_GE(h.top, 0) << what << ": column " << x << " lit only in one picture";
        EXPECT_GE(a[x].top, h.top - 1) << what << ": column " << x;
        EXPECT_LE(a[x].bottom, h.bottom + 1) << what << ": column " << x;
    }
}

// The summary drawing must look like joining every sample: within a pixel of it, both
// ways, so that no peak is ever missed and nothing is added.
TEST_P(WaveformPicture, MatchesDrawingEverySample) {
    const int64_t n = 300000;
    const double rate = 1000.0;
    auto values = spikySignal(n);

    auto fast = bareGraphPlot();
    auto* waveform = new WaveformPlottable(fast->xAxis, fast->yAxis);
    waveform->setPen(QPen(kCurve, 1.0));
    // Blended edge pixels could miss the red threshold, so both pictures are drawn without
    // antialiasing.
    waveform->setAntialiased(false);
    waveform->setSamples(values, rate);

    auto reference = bareGraphPlot();
    QCPGraph* graph = reference->addGraph();
    graph->setPen(QPen(kCurve, 1.0));
    graph->setAntialiased(false);
    // Left on, QCPGraph would thin out dense data itself and would no longer be a drawing of every
    // sample.
    graph->setAdaptiveSampling(false);
    QVector<double> keys(n), vals(n);
    for (int64_t i = 0; i < n; ++i) {
        keys[i] = i / rate;
        vals[i] = (*values)[i];
    }
    // The keys ascend, and true tells the graph that they are already sorted.
    graph->setData(keys, vals, true);

    const double duration = n / rate;
    for (QCustomPlot* p : {fast.get(), reference.get()}) {
        p->xAxis->setRange(GetParam().lower * duration, GetParam().upper * duration);
        p->yAxis->setRange(-1.1, 1.1);
    }
    const std::vector<ColumnExtent> got = redColumns(*fast);
    const std::vector<ColumnExtent> want = redColumns(*reference);
    ASSERT_EQ(got.size(), want.size());
    expectWithinOnePixel(got, want, "summary inside full drawing");
    expectWithinOnePixel(want, got, "full drawing inside summary");
    int lit = 0;
    for (const ColumnExtent& c : want) lit += c.top >= 0;
    // Two blank pictures would also match. Even BeyondTheData fills 1/1.5, about two thirds, of
    // the width.
    EXPECT_GT(lit, static_cast<int>(want.size()) / 2);
}

// With 300000 samples on at most 420 columns, Whole puts over 700 samples in a column. The last
// three cases show about 3900, 390 and 39 samples, from ten per pixel down to one in about ten
// pixels.
INSTANTIATE_TEST_SUITE_P(Zooms, WaveformPicture,
                         ::testing::Values(ZoomCase{"Whole", 0.0, 1.0},
                                           ZoomCase{"BeyondTheData", -0.2, 1.3},
                                           ZoomCase{"TenSamplesPerPixel", 0.40, 0.413},
                                           ZoomCase{"AboutOneSamplePerPixel", 0.5, 0.5013},
                                           ZoomCase{"SamplesFarApart", 0.7, 0.70013}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveformPlottable, IsOwnedByThePlotAndRescalesItsAxes) {
    QCustomPlot plot;
    auto* waveform = new WaveformPlottable(plot.xAxis, plot.yAxis);
    // Constructing the plottable on the axes is enough to register it; the plot then deletes it.
    EXPECT_EQ(plot.plottableCount(), 1);
    auto v = std::make_shared<std::vector<double>>(std::vector<double>{0.1, -0.4, 0.3, 0.2});
    // At 2 samples per second the four values lie at 0, 0.5, 1 and 1.5.
    waveform->setSamples(v, 2.0);
    plot.rescaleAxes();
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0.0);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 1.5);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().lower, -0.4);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 0.3);

    bool found = false;
    const QCPRange inKeys = waveform->getValueRange(found, QCP::sdBoth, QCPRange(0.9, 1.6));
    ASSERT_TRUE(found);  // samples at 1.0 and 1.5
    EXPECT_DOUBLE_EQ(inKeys.lower, 0.2);
    EXPECT_DOUBLE_EQ(inKeys.upper, 0.3);
    // The positive sign domain leaves out -0.4, so the lowest value becomes 0.1.
    const QCPRange positive = waveform->getValueRange(found, QCP::sdPositive);
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(positive.lower, 0.1);
}

TEST(WaveformPlottable, PlaceholderPointAndEmptyDataDrawNothing) {
    auto plot = bareGraphPlot();
    auto* waveform = new WaveformPlottable(plot->xAxis, plot->yAxis);
    // The thick pen and the centred ranges would make a stray dot at (0, 0) easy to detect.
    waveform->setPen(QPen(kCurve, 3.0));
    plot->xAxis->setRange(-1, 1);
    plot->yAxis->setRange(-1, 1);

    // A single sample still counts for the key range, as [0, 0], although it is not drawn.
    waveform->setSamples(std::make_shared<std::vector<double>>(1, 0.0), 44100.0);
    bool found = false;
    const QCPRange keys = waveform->getKeyRange(found);
    EXPECT_TRUE(found);
    EXPECT_EQ(keys.lower, 0.0);
    EXPECT_EQ(keys.upper, 0.0);
    for (const ColumnExtent& c : redColumns(*plot)) ASSERT_LT(c.top, 0);

    waveform->setSamples(std::make_shared<std::vector<double>>(), 44100.0);
    waveform->getKeyRange(found);
    EXPECT_FALSE(found);
    waveform->getValueRange(found);
    EXPECT_FALSE(found);
    for (const ColumnExtent& c : redColumns(*plot)) ASSERT_LT(c.top, 0);
}

// A view a million seconds away from the data puts its points billions of pixels
// off the axes: nothing is drawn, and the drawing does not walk those pixels.
TEST(WaveformPlottable, ViewsFarFromTheDataDrawNothing) {
    auto plot = bareGraphPlot();
    auto* waveform = new WaveformPlottable(plot->xAxis, plot->yAxis);
    waveform->setPen(QPen(kCurve, 1.0));
    waveform->setSamples(spikySignal(1000000), 44100.0);
    plot->yAxis->setRange(-1, 1);
    // Both sides of the data are tried. Even at 1e12 doubles are about 0.0001 apart, so the width
    // of 0.1 survives the addition.
    for (const double lower : {-1e6, 1e6, -1e12, 1e12}) {
        // 0.1 s across the axes: several points per pixel column.
        plot->xAxis->setRange(lower, lower + 0.1);
        for (const ColumnExtent& c : redColumns(*plot)) ASSERT_LT(c.top, 0) << lower;
    }
    // Back on the data the same waveform must appear, which shows that the empty pictures above
    // are not due to the setup.
    plot->xAxis->setRange(0, 0.1);
    const std::vector<ColumnExtent> near = redColumns(*plot);
    EXPECT_TRUE(
        std::any_of(near.begin(), near.end(), [](const ColumnExtent& c) { return c.top >= 0; }));
}

// A spectrum of silence is 0/0 everywhere: nothing drawn, nothing in the ranges.
TEST(WaveformPlottable, NaNSpectrumDrawsNothingAndLeavesAutoscalingAlone) {
    auto plot = bareGraphPlot();
    auto* spectrum = new WaveformPlottable(plot->xAxis, plot->yAxis);
    spectrum->setPen(QPen(kCurve, 2.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With this grid the 22051 points lie 1 apart, from 0 to 22050.
    spectrum->setData(std::make_shared<std::vector<double>>(22051, nan),
                      UniformGrid{0.0, 44100.0, 44100.0});
    plot->xAxis->setRange(0, 4000);
    plot->yAxis->setRange(0, 1.1);
    // Starts as true, so that a false afterwards proves the call has set it.
    bool found = true;
    spectrum->getKeyRange(found);
    EXPECT_FALSE(found);
    spectrum->getValueRange(found, QCP::sdBoth, QCPRange(0, 4000));
    EXPECT_FALSE(found);
    // No plottable offers a range, so both axes must keep the limits set above.
    plot->rescaleAxes();
    EXPECT_EQ(plot->xAxis->range(), QCPRange(0, 4000));
    EXPECT_EQ(plot->yAxis->range(), QCPRange(0, 1.1));
    for (const ColumnExtent& c : redColumns(*plot)) ASSERT_LT(c.top, 0);
}

TEST(UniformGrid, PositionsAreExactlyIndexTimesNumOverDen) {
    const UniformGrid sound{0.0, 1.0, 44100.0};
    const UniformGrid spectrum{0.0, 44100.0, 88201.0};
    for (int64_t i : {0LL, 1LL, 3LL, 44099LL, 44100LL, 123456789LL}) {
        // Exact equality pins the order of operations: multiply first, then divide. A step
        // computed beforehand would be rounded once more and could differ in the last bit.
        EXPECT_EQ(sound.x(i), static_cast<double>(i) / 44100.0);
        EXPECT_EQ(spectrum.x(i), static_cast<double>(i) * 44100.0 / 88201.0);
    }
}

TEST(WaveformPlottable, IndexRangeKeepsPointsWithinBothEnds) {
    QCustomPlot plot;
    auto* waveform = new WaveformPlottable(plot.xAxis, plot.yAxis);
    const int64_t n = 50000;
    waveform->setSamples(std::make_shared<std::vector<double>>(n, 0.0), 44100.0);
    const UniformGrid& g = waveform->grid();
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int64_t> index(0, n - 1);
    // Finds the expected indices by scanning all points with both ends included, then compares
    // them with the computed ones.
    auto check = [&](double a, double b) {
        int64_t first = n, last = -1;
        for (int64_t i = 0; i < n; ++i)
            if (g.x(i) >= a && g.x(i) <= b) {
                first = std::min(first, i);
                last = i;
            }
        const auto [gotFirst, gotLast] = waveform->indexRange(a, b);
        if (last < 0) {
            // An empty range is recognised by first being greater than last; the exact values are
            // left open.
            EXPECT_GT(gotFirst, gotLast);
        } else {
            EXPECT_EQ(gotFirst, first) << a << " " << b;
            EXPECT_EQ(gotLast, last) << a << " " << b;
        }
    };
    for (int trial = 0; trial < 30; ++trial) {
        const int64_t i = index(rng), j = index(rng);
        // The limits are the very doubles the grid yields, so the points on both ends must be
        // included.
        check(g.x(std::min(i, j)), g.x(std::max(i, j)));  // ends on samples
        // Samples are 2.27e-5 s apart, so this interval holds just sample i + 1, or none if i is
        // the last.
        check(g.x(i) + 1e-7, g.x(i) + 3e-5);              // between samples
    }
    // Holds sample 0 alone, the next interval lies wholly before the data, and the last runs from
    // sample 44100 at exactly 1 s past the end, to sample 49999.
    check(-1.0, 0.0);
    check(-2.0, -1.0);
    check(1.0, 100.0);
}

}  // namespace
