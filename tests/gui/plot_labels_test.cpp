// SPDX-License-Identifier: GPL-3.0-or-later
// Measurement labels over a graph: kept whole inside the axes.
#include "plot/plot_labels.h"

#include <gtest/gtest.h>

#include "plot_test_support.h"

namespace {

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { plot = makeShownPlot(500, 200); }
    QRectF axes() const { return plot->axisRect()->rect(); }
    std::unique_ptr<QCustomPlot> plot;
};

TEST_F(LabelTest, AFractionLabelNearAnEdgeIsMovedInsideKeepingItsOtherCoordinate) {
    // Centred on 5 % of a 200 px high graph's axes: half of it would fall below.
    RoundedTextItem* label =
        addAxesFractionLabel(plot.get(), "Δt = 0.012346 s", 0.5, 0.05, labelStyle());
    plot->replot();
    const QRectF box = label->boxRect();
    EXPECT_TRUE(axes().contains(box));
    EXPECT_NEAR(box.center().x(), axes().center().x(), 1.0);
    EXPECT_NEAR(box.bottom(), axes().bottom(), 3.0);  // as low as it can be

    label->setKeepInsideAxes(false);
    EXPECT_GT(label->boxRect().bottom(), axes().bottom());
}

// On this short graph the axes map their top row of data one pixel above their
// rectangle: a label there must still count as inside.
TEST_F(LabelTest, PointerLabelsStayInsideAtEveryCornerAndWhereTheyFitStayPut) {
    const std::pair<double, double> points[] = {
        {0.1, 0.99}, {9.9, 0.99}, {0.1, -0.99}, {9.9, -0.99}};
    for (const auto& [x, y] : points) {
        RoundedTextItem* label =
            addPointerLabel(plot.get(), " f = 1000.0 Hz ", x, y, x < 5.0, labelStyle());
        EXPECT_TRUE(axes().contains(label->boxRect())) << x << ", " << y;
        removeLabel(plot.get(), label);
    }
    // In the middle nothing moves: the label is where its anchor puts it.
    RoundedTextItem* label = addPointerLabel(plot.get(), "f", 5.0, 0.0, true, labelStyle());
    const QRectF kept = label->boxRect();
    label->setKeepInsideAxes(false);
    EXPECT_EQ(label->boxRect(), kept);
}

// Where one points to read a peak of height 1: up to the very top of the range.
TEST_F(LabelTest, PointerLabelsNearTheTopStayInside) {
    for (const double y : {0.99, 0.999, 1.0})
        for (const double x : {0.1, 9.9}) {
            RoundedTextItem* label =
                addPointerLabel(plot.get(), " f = 1000.0 Hz ", x, y, x < 5.0, labelStyle());
            const QRectF box = label->boxRect();
            EXPECT_TRUE(axes().contains(box)) << x << ", " << y;
            EXPECT_NEAR(box.top(), axes().top(), 2.0) << x << ", " << y;  // moved just inside
            removeLabel(plot.get(), label);
        }
}

TEST_F(LabelTest, ALabelAnchoredOutsideTheAxesIsNotPulledIn) {
    RoundedTextItem* label = addPointerLabel(plot.get(), "loin", 20.0, 0.0, true, labelStyle());
    EXPECT_FALSE(axes().intersects(label->boxRect()));
}

TEST_F(LabelTest, ALabelLargerThanTheAxesKeepsItsStartInside) {
    plot->resize(120, 120);
    plot->replot();
    RoundedTextItem* label = addAxesFractionLabel(
        plot.get(), "un texte beaucoup plus large que les axes", 0.5, 0.5, labelStyle());
    const QRectF box = label->boxRect();
    EXPECT_GE(box.left(), axes().left());
    EXPECT_GE(box.top(), axes().top());
}

}  // namespace
