// SPDX-License-Identifier: GPL-3.0-or-later
// The Δt label bound to a span selection as the program binds it, driven by real
// mouse events, on an axis in seconds and on an axis of sample positions.
#include <gtest/gtest.h>

#include "plot/delta_t_label.h"
#include "plot/plot_events.h"
#include "plot/span_selector.h"
#include "plot_test_support.h"

namespace {

class DeltaTLabelTest : public ::testing::Test {
protected:
    // A graph whose horizontal axis counts `unitsPerSecond` units per second.
    void build(double unitsPerSecond, double axisEnd) {
        plot = makeShownPlot();
        plot->xAxis->setRange(0.0, axisEnd);
        plot->replot();
        span = new SpanSelector(plot.get());
        span->setMinimumSpan(axisEnd * 1e-6);
        label = new DeltaTLabel(plot.get(), span, unitsPerSecond);
        span->setOnMove([this](double a, double b) { label->moved(a, b); });
        span->setOnSelect([this](double a, double b) { label->selected(a, b); });
        QObject::connect(PlotEvents::of(plot.get()), &PlotEvents::released, plot.get(),
                         [this] { label->released(); });
    }
    QPointF at(double x) const { return pixelOf(*plot, x, 0.0); }
    QString shown() const { return label->label() ? label->label()->text() : QString(); }

    std::unique_ptr<QCustomPlot> plot;
    SpanSelector* span = nullptr;
    DeltaTLabel* label = nullptr;
};

struct WidthCase {
    double unitsPerSecond;
    double from;
    double to;
    const char* text;
};

class DeltaTWidths : public DeltaTLabelTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(DeltaTWidths, GivesTheWidthInSecondsWithSixDecimals) {
    const WidthCase c = GetParam();
    build(c.unitsPerSecond, 10.0);
    label->moved(c.from, c.to);
    EXPECT_EQ(shown(), c.text);
    label->moved(c.to, c.from);  // either way round
    EXPECT_EQ(shown(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Units, DeltaTWidths,
                         ::testing::Values(WidthCase{1.0, 0.5, 0.5123456, "Δt = 0.012346 s"},
                                           WidthCase{176400.0, 1000.0, 2000.0, "Δt = 0.005669 s"},
                                           WidthCase{176400.0, 0.0, 515.0, "Δt = 0.002920 s"},
                                           WidthCase{44100.0, 100.0, 541.0, "Δt = 0.010000 s"}));

TEST_F(DeltaTLabelTest, FollowsTheSelectionMadeWithTheMouse) {
    build(48000.0, 96000.0);  // sample positions at 48 kHz
    mouseDrag(plot.get(), at(20000.0), at(68000.0));
    ASSERT_TRUE(span->isShown());
    EXPECT_EQ(shown(), DeltaTLabel::text((span->maximum() - span->minimum()) / 48000.0));
    EXPECT_NEAR(shown().mid(5, 8).toDouble(), 1.0, 0.01);
    // Centred at half the width and 5 % of the height of the axes, from the bottom.
    const QPointF centre = label->label()->position->pixelPosition();
    const QRect axes = plot->axisRect()->rect();
    EXPECT_NEAR(centre.x(), axes.left() + 0.5 * axes.width(), 1.0);
    EXPECT_NEAR(centre.y(), axes.bottom() - 0.05 * axes.height(), 1.0);
    EXPECT_EQ(plot->itemCount(), 4);  // the fill, the two edges and the label

    mouseClick(plot.get(), at(40000.0));  // inside the selection: nothing changes
    EXPECT_TRUE(span->isShown());
    EXPECT_FALSE(shown().isEmpty());

    label->remove();  // Escape: the label goes, the selection stays
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(span->isShown());
    label->remove();                                  // nothing left to remove
    mouseDrag(plot.get(), at(68000.0), at(80000.0));  // an edge dragged brings it back
    EXPECT_EQ(shown(), DeltaTLabel::text((span->maximum() - span->minimum()) / 48000.0));

    mouseClick(plot.get(), at(5000.0));  // outside: selection and label go
    EXPECT_FALSE(span->isShown());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(plot->itemCount(), 3);
}

TEST_F(DeltaTLabelTest, GoesWithASelectionTooNarrowToKeep) {
    build(1.0, 10.0);
    mouseDrag(plot.get(), at(2.0), at(3.0));
    ASSERT_FALSE(shown().isEmpty());
    // A new selection dragged back to its start is dropped at the release.
    mousePress(plot.get(), at(6.0));
    mouseMoveHeld(plot.get(), at(7.0));
    EXPECT_EQ(shown(), DeltaTLabel::text(span->maximum() - span->minimum()));
    mouseMoveHeld(plot.get(), at(6.0));
    mouseRelease(plot.get(), at(6.0));
    EXPECT_FALSE(span->isShown());
    EXPECT_TRUE(shown().isEmpty());
}

}  // namespace
