// SPDX-License-Identifier: GPL-3.0-or-later
// Cursor line, measurement labels, figure look and the mouse event hub.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "plot/cursor_overlay.h"
#include "plot/figure_setup.h"
#include "plot/overlay_layer.h"
#include "plot/plot_events.h"
#include "plot/plot_labels.h"
#include "plot_test_support.h"

namespace {

// Draws plots off screen and sends them synthetic mouse events, then checks pixels, item geometry
// and reported events. The picture has the plot's own size, so positions taken from axisRect(),
// boxRect() or coordToPixel() can be used directly as pixel positions in it. Label distances are
// given in points and converted with the plot's resolution, which keeps the expected values
// independent of the screen. Layout and queued redraws take effect while events are processed, so
// the tests that depend on them run the event loop before they look.
QImage render(QCustomPlot& plot) { return plot.toPixmap(plot.width(), plot.height()).toImage(); }

// The tolerance applies to each channel separately and absorbs small differences from blending and
// rounding.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(CursorOverlay, SpansTheAxesHeightAndRedrawsOnlyTheOverlay) {
    auto plot = makeShownPlot();
    int fullReplots = 0;
    // QCustomPlot emits beforeReplot for a full replot but not when a single layer is redrawn,
    // which is what the counter tells apart.
    QObject::connect(plot.get(), &QCustomPlot::beforeReplot, plot.get(), [&] { ++fullReplots; });
    CursorOverlay cursor(plot.get());
    plot->replot();
    // Drops the replot just made, so that the count covers the two showAt() calls alone.
    fullReplots = 0;

    cursor.showAt(3.0);
    cursor.showAt(4.0);
    // Lets a replot that was merely queued run now, so that it would be counted too.
    QApplication::processEvents();
    EXPECT_EQ(fullReplots, 0);
    EXPECT_TRUE(cursor.isShown());
    EXPECT_EQ(cursor.position(), 4.0);

    const QImage image = render(*plot);
    // A crisp one-pixel line, in whichever column the raster rounds the position to;
    // only the axis ticks, drawn above it, may cover it.
    const int x = static_cast<int>(plot->xAxis->coordToPixel(4.0));
    const QRect r = plot->axisRect()->rect();
    int best = 0;
    // The columns are counted one by one and the better one is kept, so a line broken between the
    // two cannot pass on their sum.
    for (int column : {x, x + 1}) {
        int accent = 0;
        for (int y = r.top() + 2; y < r.bottom() - 2; ++y)
            accent += near(image.pixelColor(column, y), QColor(0xd6, 0x00, 0x93));
        best = std::max(best, accent);
    }
    // The loop visits height - 5 rows, because it leaves out the ends and bottom() is top + height
    // - 1. The threshold therefore allows up to 7 rows hidden by ticks.
    EXPECT_GE(best, r.height() - 12);

    cursor.hide();
    EXPECT_FALSE(cursor.isShown());
    const QImage hidden = render(*plot);
    for (int column : {x, x + 1})
        EXPECT_FALSE(near(hidden.pixelColor(column, r.top() + 10), QColor(0xd6, 0x00, 0x93)));
}

TEST(PlotLabels, AxesFractionLabelIsCentredNearTheBottomInAGreenBox) {
    auto plot = makeShownPlot();
    RoundedTextItem* label = addAxesFractionLabel(plot.get(), QString::fromUtf8("Δt = 0.012346 s"),
                                                  0.5, 0.05, labelStyle());
    const QRect r = plot->axisRect()->rect();
    const QRectF box = label->boxRect();
    EXPECT_NEAR(box.center().x(), r.left() + 0.5 * r.width(), 1.0);
    // The fraction 0.05 is measured upwards from the bottom, while pixel rows count downwards,
    // hence 0.95 of the height from the top.
    EXPECT_NEAR(box.center().y(), r.top() + 0.95 * r.height(), 1.0);
    EXPECT_EQ(label->font().pointSizeF(), 18.0);
    EXPECT_EQ(label->layer(), overlayLayer(plot.get()));

    // The fill, at opacity 0.85 over white, just inside the box's left padding.
    const QImage image = render(*plot);
    const QColor fill =
        image.pixelColor(static_cast<int>(box.left() + 3), static_cast<int>(box.center().y()));
    EXPECT_TRUE(near(fill, QColor(162, 215, 106))) << fill.name().toStdString();

    const int items = plot->itemCount();
    removeLabel(plot.get(), label);
    EXPECT_EQ(plot->itemCount(), items - 1);
    removeLabel(plot.get(), nullptr);  // harmless
}

TEST(PlotLabels, PointerLabelStandsBesideThePointerTowardsTheMiddle) {
    auto plot = makeShownPlot();
    // Pixels per point, a point being 1/72 inch. At 96 dpi this is 1.333, so 15 points are 20 px.
    const double pointsPx = plot->logicalDpiY() / 72.0;
    const QPointF pointer = pixelOf(*plot, 2.0, 0.3);
    const LabelStyle style = labelStyle();
    // The box's padding, 0.3 of the 18 point font: 5.4 points, or 7.2 px at 96 dpi.
    const double pad = 0.3 * 18.0 * pointsPx;

    RoundedTextItem* right = addPointerLabel(plot.get(), " f = 440.0 Hz ", 2.0, 0.3, true, style);
    // The offset of 15 points applies to the text, and the padding brings the box back towards the
    // pointer. At 96 dpi its left edge stands 20 - 7.2 = 12.8 px to the right.
    EXPECT_NEAR(right->boxRect().left(), pointer.x() + 15 * pointsPx - pad, 0.5);
    EXPECT_NEAR(right->boxRect().top(), pointer.y() - 10 * pointsPx - pad, 0.5);

    RoundedTextItem* left = addPointerLabel(plot.get(), " f = 440.0 Hz ", 2.0, 0.3, false, style);
    EXPECT_NEAR(left->boxRect().right(), pointer.x() - 15 * pointsPx + pad, 0.5);
    // Changing sides mirrors the label horizontally and must leave its height alone.
    EXPECT_NEAR(left->boxRect().top(), right->boxRect().top(), 1e-9);
}

TEST(FigureSetup, GivesTheFixedLook) {
    QCustomPlot plot;
    FigureStyle style;
    style.title = "Représentation temporelle";
    style.titleColor = QColor("#f4661b");
    style.xLabel = "Temps (s)";
    style.yLabel = "Amplitude";
    style.yTickLabels = false;
    QCPTextElement* title = setupFigure(&plot, style);
    // Fatal on failure, because the following checks read through this pointer.
    ASSERT_EQ(title, figureTitle(&plot));
    EXPECT_EQ(title->text(), style.title);
    EXPECT_EQ(title->textColor(), QColor("#f4661b"));
    EXPECT_EQ(title->font().pointSizeF(), 20.0);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(plot.xAxis->label(), "Temps (s)");
    EXPECT_EQ(plot.xAxis->labelFont().pointSizeF(), 16.0);
    EXPECT_TRUE(plot.yAxis->labelFont().bold());
    EXPECT_EQ(plot.xAxis->tickLabelFont().pointSizeF(), 10.0);
    EXPECT_TRUE(plot.xAxis->tickLabels());
    EXPECT_FALSE(plot.yAxis->tickLabels());
    EXPECT_TRUE(plot.yAxis->ticks());
    EXPECT_TRUE(plot.xAxis->subTicks());
    const QPen minor = plot.xAxis->grid()->subGridPen();
    EXPECT_TRUE(plot.xAxis->grid()->subGridVisible());
    EXPECT_EQ(minor.style(), Qt::DotLine);
    // rgb() ignores transparency, so the colour is compared here and the alpha by itself on the
    // next line.
    EXPECT_EQ(minor.color().rgb(), QColor("#333333").rgb());
    EXPECT_NEAR(minor.color().alphaF(), 0.6, 0.01);
    plot.resize(400, 300);
    EXPECT_EQ(render(plot).pixelColor(1, 1), QColor(Qt::white));

    setupFigure(&plot, style);  // again: still one title
    setFigureTitle(&plot, "Spectre en fréquence", Qt::blue);
    EXPECT_EQ(figureTitle(&plot)->text(), "Spectre en fréquence");
    // One row for the title and one for the axes: the second setupFigure() must not have added
    // another.
    EXPECT_EQ(plot.plotLayout()->rowCount(), 2);
}

TEST(FigureSetup, HiddenAxesKeepOnlyTheirColouredFrame) {
    QCustomPlot plot;
    FigureStyle style;
    style.hasTitle = false;
    style.axesHidden = true;
    style.frameColor = QColor("#353535");
    style.legendFontPoints = 14.4;
    EXPECT_EQ(setupFigure(&plot, style), nullptr);
    EXPECT_EQ(figureTitle(&plot), nullptr);
    EXPECT_EQ(plot.plotLayout()->rowCount(), 1);
    for (QCPAxis* axis : plot.axisRect()->axes()) {
        // The axes have to stay visible although they look hidden, because their base lines draw
        // the coloured frame.
        EXPECT_TRUE(axis->visible());
        EXPECT_FALSE(axis->ticks());
        EXPECT_FALSE(axis->tickLabels());
        EXPECT_TRUE(axis->label().isEmpty());
        EXPECT_FALSE(axis->grid()->visible());
        EXPECT_FALSE(axis->grid()->subGridVisible());
        EXPECT_EQ(axis->basePen().color(), QColor("#353535"));
    }
    EXPECT_TRUE(plot.legend->visible());
    EXPECT_EQ(plot.legend->font().pointSizeF(), 14.4);
    plot.resize(400, 300);
    const QImage picture = render(plot);
    const QRect axes = plot.axisRect()->rect();
    const QPoint left(axes.left(), axes.center().y());
    // The middle of the left edge lies on the left axis's base line, well away from the corners.
    EXPECT_EQ(picture.pixelColor(left), QColor("#353535"));
    EXPECT_EQ(picture.pixelColor(axes.center()), QColor(Qt::white));  // no grid line
}

TEST(FigureSetup, PlacesTheFigureWithItsMarginsAboveTheToolbar) {
    QWidget panel;
    QCustomPlot* figure = newFigure(&panel, "figure");
    EXPECT_EQ(figure->objectName(), "figure");
    auto* toolbar = new QWidget(&panel);
    toolbar->setFixedHeight(30);
    placeFigure(&panel, figure, toolbar, QMargins(15, 15, 5, 10));
    panel.resize(400, 300);
    panel.show();
    QApplication::processEvents();
    // Width 400 - 15 - 5 = 380. Height 300 - 30 for the toolbar - 15 - 10 = 245. The margins
    // belong to the figure alone: the toolbar fills the full width at the bottom.
    EXPECT_EQ(figure->geometry(), QRect(15, 15, 400 - 20, 300 - 30 - 25));
    EXPECT_EQ(toolbar->geometry(), QRect(0, 270, 400, 30));
}

TEST(PlotEvents, ReportsAxesMembershipDataCoordinatesAndLeaving) {
    auto plot = makeShownPlot();
    PlotEvents* events = PlotEvents::of(plot.get());
    EXPECT_EQ(events, PlotEvents::of(plot.get()));  // one hub per plot
    std::vector<PlotMouseEvent> presses;
    QObject::connect(events, &PlotEvents::pressed, plot.get(),
                     [&](const PlotMouseEvent& e) { presses.push_back(e); });
    QSignalSpy left(events, &PlotEvents::leftAxes);

    mouseClick(plot.get(), pixelOf(*plot, 2.5, 0.5), Qt::MiddleButton);
    // The point (2, 2) lies in the border around the axes. The press is still reported, with
    // inAxes false.
    mouseClick(plot.get(), QPointF(2, 2));
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_TRUE(presses[0].inAxes);
    EXPECT_NEAR(presses[0].x, 2.5, 1e-9);
    EXPECT_NEAR(presses[0].y, 0.5, 1e-9);
    EXPECT_EQ(presses[0].button, Qt::MiddleButton);
    EXPECT_FALSE(presses[1].inAxes);

    sendMouse(plot.get(), QEvent::MouseMove, pixelOf(*plot, 5, 0), Qt::NoButton, Qt::NoButton);
    sendMouse(plot.get(), QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::NoButton);
    // The pointer must first be inside for leaving to count, which is why a move to (5, 0) comes
    // before the move out.
    EXPECT_EQ(left.count(), 1);
    sendMouse(plot.get(), QEvent::MouseMove, pixelOf(*plot, 5, 0), Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    // Here the pointer goes from inside the axes straight out of the widget, with no move in the
    // border, and that must count as leaving as well.
    QApplication::sendEvent(plot.get(), &leave);
    EXPECT_EQ(left.count(), 2);

    sendMouse(plot.get(), QEvent::MouseButtonDblClick, pixelOf(*plot, 5, 0), Qt::LeftButton,
              Qt::LeftButton);
    // A double click arrives through the same pressed signal and is told apart by its doubleClick
    // flag.
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_TRUE(presses[2].doubleClick);
}

}  // namespace
