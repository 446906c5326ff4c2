// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "plot/navigation_toolbar.h"
#include "plot/span_selector.h"
#include "plot_test_support.h"

namespace {

// These tests drive a span selector with simulated mouse drags and clicks on a shown plot, and
// check the selection it ends with and the callbacks it makes. The fixture stacks a plot and its
// toolbar in a window, then records each move and select callback in two lists. Tests give
// positions in axis units, which are turned into pixels just before the mouse events are sent. The
// selector is also given the toolbar, since its pan and zoom modes must keep it quiet.
struct Call {
    double min;
    double max;
};

class SpanSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(700, 480);
        auto* layout = new QVBoxLayout(window.get());
        plot = new QCustomPlot(window.get());
        layout->addWidget(plot, 1);
        toolbar = new NavigationToolbar(plot, window.get());
        layout->addWidget(toolbar);
        span = new SpanSelector(plot, toolbar);
        span->setOnMove([this](double a, double b) { moves.push_back({a, b}); });
        span->setOnSelect([this](double a, double b) { selects.push_back({a, b}); });
        plot->xAxis->setRange(0.0, 10.0);
        plot->yAxis->setRange(-1.0, 1.0);
        window->show();
        // The layout gives the plot its real size while events are handled, and the replot then
        // settles the axis rectangle. Pixel positions worked out earlier would be wrong.
        QApplication::processEvents();
        plot->replot();
    }

    // The height 0.2 is just a spot inside the axes. The result depends on the current range, so
    // compute it again after any change of range.
    QPointF at(double x) const { return pixelOf(*plot, x, 0.2); }
    // Axis units covered by one pixel.
    double pixelWidth() const { return plot->xAxis->range().size() / plot->axisRect()->width(); }
    void select(double from, double to, Qt::MouseButton b = Qt::LeftButton) {
        mouseDrag(plot, at(from), at(to), b);
    }

    std::unique_ptr<QWidget> window;
    QCustomPlot* plot = nullptr;
    NavigationToolbar* toolbar = nullptr;
    SpanSelector* span = nullptr;
    std::vector<Call> moves;
    std::vector<Call> selects;
};

TEST_F(SpanSelectorTest, DraggingMakesASelectionWithMoveAndSelectCalls) {
    select(6.0, 2.0, Qt::RightButton);  // any button, either direction
    ASSERT_EQ(moves.size(), 4u);
    for (const Call& c : moves) EXPECT_LE(c.min, c.max);
    EXPECT_NEAR(moves.back().min, 2.0, 1e-9);
    EXPECT_NEAR(moves.back().max, 6.0, 1e-9);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_NEAR(selects[0].min, 2.0, 1e-9);
    EXPECT_NEAR(selects[0].max, 6.0, 1e-9);
    EXPECT_TRUE(span->isShown());
    EXPECT_NEAR(span->minimum(), 2.0, 1e-9);
    EXPECT_NEAR(span->maximum(), 6.0, 1e-9);
}

TEST_F(SpanSelectorTest, EdgeDraggedPastTheOtherGivesAPositiveWidth) {
    select(4.0, 6.0);
    // Grab the right edge a few pixels off and take it left of the other one.
    mouseDrag(plot, at(6.0) + QPointF(4, 0), at(1.0));
    // The edge that stayed put at 4.0 becomes the maximum. The dragged one lands exactly at 1.0
    // although it was grabbed 4 pixels off, so it follows the pointer and keeps no offset.
    EXPECT_NEAR(span->minimum(), 1.0, 1e-9);
    EXPECT_NEAR(span->maximum(), 4.0, 1e-9);
    EXPECT_GT(selects.back().max - selects.back().min, 0.0);
    for (const Call& c : moves) EXPECT_LE(c.min, c.max);
}

TEST_F(SpanSelectorTest, DraggingInsideMovesTheWholeSelection) {
    select(2.0, 5.0);
    // Drops the calls made while the selection was being drawn, whose widths were still growing.
    moves.clear();
    mouseDrag(plot, at(3.0), at(7.5));
    // The pointer travels 7.5 - 3.0 = 4.5, so 2.0 and 5.0 become 6.5 and 9.5.
    EXPECT_NEAR(span->minimum(), 6.5, 1e-9);
    EXPECT_NEAR(span->maximum(), 9.5, 1e-9);
    for (const Call& c : moves) EXPECT_NEAR(c.max - c.min, 3.0, 1e-9);
}

TEST_F(SpanSelectorTest, ClickInsideKeepsAndClickOutsideRemoves) {
    select(2.0, 5.0);
    mouseClick(plot, at(3.5));
    EXPECT_TRUE(span->isShown());
    EXPECT_NEAR(span->minimum(), 2.0, 1e-9);
    EXPECT_NEAR(span->maximum(), 5.0, 1e-9);
    // A click inside changes nothing but still reports the selection once more.
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_NEAR(selects[1].min, 2.0, 1e-9);

    mouseClick(plot, at(8.0));
    EXPECT_FALSE(span->isShown());
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects[2].min, selects[2].max);  // a click makes no width
}

TEST_F(SpanSelectorTest, SelectionNoWiderThanMinimumVanishesAtRelease) {
    plot->xAxis->setRange(0.0, 1e-3);  // about 2e-6 per pixel
    plot->replot();
    const double px = pixelWidth();
    ASSERT_LT(3 * px, 1e-05);
    // Three pixels are about 6e-06, under the default minimum. Moves are reported during the drag
    // all the same; the width is judged at release, which still makes its select call.
    mouseDrag(plot, at(5e-4), at(5e-4) + QPointF(3, 0));
    ASSERT_FALSE(moves.empty());
    EXPECT_FALSE(span->isShown());
    ASSERT_EQ(selects.size(), 1u);

    mouseDrag(plot, at(5e-4), at(5e-4) + QPointF(8, 0));  // about 1.6e-05 wide
    EXPECT_TRUE(span->isShown());

    span->setMinimumSpan(0.0001);  // the speed graph's setting
    // Thirty pixels are about 6e-05: enough for the default but not for 0.0001. The press is
    // outside the previous selection, so it starts a new one.
    mouseDrag(plot, at(2e-4), at(2e-4) + QPointF(30, 0));
    EXPECT_FALSE(span->isShown());
}

TEST_F(SpanSelectorTest, IgnoredWhileToolbarPansOrZooms) {
    toolbar->setMode(NavigationToolbar::Mode::Zoom);
    select(2.0, 3.0);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(selects.empty());
    EXPECT_FALSE(span->isShown());

    toolbar->setMode(NavigationToolbar::Mode::None);
    select(2.0, 3.0);
    ASSERT_TRUE(span->isShown());
    toolbar->setMode(NavigationToolbar::Mode::Pan);
    mouseDrag(plot, at(2.5), at(4.0));  // would move the selection
    toolbar->setMode(NavigationToolbar::Mode::None);
    // Dragging right by 1.5 shifts the lower end from 0 to -1.5. This also relies on the zoom drag
    // above, a box with no height, having left the range at 0 to 10.
    EXPECT_NEAR(plot->xAxis->range().lower, -1.5, 1e-9);  // the pan happened
    EXPECT_NEAR(span->minimum(), 2.0, 1e-9);              // the selection stayed
    EXPECT_NEAR(span->maximum(), 3.0, 1e-9);
    EXPECT_EQ(selects.size(), 1u);
}

TEST_F(SpanSelectorTest, DragGoesOnBeyondTheAxesButStartsOnlyInside) {
    const QPointF outside(plot->width() - 2, at(0).y());
    mousePress(plot, at(8.0));
    mouseMoveHeld(plot, outside);
    mouseRelease(plot, outside);
    EXPECT_GT(span->maximum(), plot->xAxis->range().upper);
    // The end is not clamped to the axes: the pixel is converted by the same scale beyond the
    // range.
    EXPECT_NEAR(span->maximum(), plot->xAxis->pixelToCoord(outside.x()), 1e-9);

    span->clear();
    selects.clear();
    mouseDrag(plot, QPointF(2, 2), at(5.0));  // press outside the axes
    EXPECT_FALSE(span->isShown());
    EXPECT_TRUE(selects.empty());
}

TEST_F(SpanSelectorTest, DraggingRedrawsOnlyTheOverlay) {
    QApplication::processEvents();
    int fullReplots = 0;
    // beforeReplot is emitted by a full replot, not when a single layer is redrawn.
    QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [&] { ++fullReplots; });
    plot->replot();  // buffers ready
    fullReplots = 0;
    select(2.0, 6.0);
    mouseDrag(plot, at(4.0), at(5.0));
    // Lets any queued replot run now, so that it would be counted.
    QApplication::processEvents();
    EXPECT_EQ(fullReplots, 0);
    EXPECT_TRUE(span->isShown());
}

TEST_F(SpanSelectorTest, ProgrammaticSelectionAndClearDoNotCallBack) {
    span->setSelection(7.0, 3.0);
    EXPECT_TRUE(span->isShown());
    // Exact comparison works here because the values never pass through pixels; the ends are put
    // in order.
    EXPECT_EQ(span->minimum(), 3.0);
    EXPECT_EQ(span->maximum(), 7.0);
    span->clear();
    EXPECT_FALSE(span->isShown());
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(selects.empty());
}

}  // namespace
