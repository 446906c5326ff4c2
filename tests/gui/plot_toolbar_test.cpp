// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include "plot/navigation_toolbar.h"
#include "plot_test_support.h"

namespace {

using Tool = NavigationToolbar::Tool;
using Mode = NavigationToolbar::Mode;

// Drives a NavigationToolbar attached to a real QCustomPlot in a shown window and checks what its
// actions and mouse drags do to the axis ranges, the view history and the readout. SetUp builds a
// fresh window for each test, with the axes at [0, 10] and [-1, 1]. Tests give positions in axis
// coordinates, at() turns them into pixels of the current view, and the drag helpers send them as
// mouse events. The resulting ranges are then read back from the plot, with a tolerance where
// pixel rounding may enter.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(700, 480);
        auto* layout = new QVBoxLayout(window.get());
        plot = new QCustomPlot(window.get());
        layout->addWidget(plot, 1);
        toolbar = new NavigationToolbar(plot, window.get());
        layout->addWidget(toolbar);
        plot->xAxis->setRange(0.0, 10.0);
        plot->yAxis->setRange(-1.0, 1.0);
        window->show();
        // The layout gives the plot its size while events are processed, and the replot then
        // places the axis rect. at() depends on both, so no pixel position may be computed before
        // this point.
        QApplication::processEvents();
        plot->replot();
    }

    // The result holds for the view at the time of the call: after a zoom or pan the same
    // coordinates give other pixels.
    QPointF at(double x, double y) const { return pixelOf(*plot, x, y); }
    QCPRange xRange() const { return plot->xAxis->range(); }
    QCPRange yRange() const { return plot->yAxis->range(); }
    // Both corners are converted before the press is sent, so a range change during the drag
    // cannot shift the end point.
    void zoomTo(double x1, double y1, double x2, double y2) {
        mouseDrag(plot, at(x1, y1), at(x2, y2));
    }

    // Owns the whole widget tree. The two raw pointers below refer to its children and stay valid
    // until the fixture is destroyed.
    std::unique_ptr<QWidget> window;
    QCustomPlot* plot = nullptr;
    NavigationToolbar* toolbar = nullptr;
};

TEST_F(ToolbarTest, ToolsInOrderWithFrenchTooltipsAndSubplotsHidden) {
    struct Expected {
        const char* tooltip;  // nullptr: a separator
        bool visible;
    };
    // Listed in the order of the actions, so Subplots has index 7. For a separator the visible
    // flag is not looked at.
    const Expected expected[] = {
        {"Réinitialiser la vue d'origine", true},
        {"Retour à la vue précédente", true},
        {"Passer à la vue suivante", true},
        {nullptr, true},
        {"Clic gauche : déplacer le graphique\nClic droit : dilater/compresser le graphique", true},
        {"Zoomer sur un rectangle", true},
        {nullptr, true},
        {"Configure subplots", false},
        {"Enregistrer le graphique", true},
        {nullptr, true},
    };
    const QList<QAction*> actions = toolbar->actions();
    // Must stop the test on a mismatch, because the loop indexes the actions by the table's size.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        if (!expected[i].tooltip) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(actions[i]->toolTip(), QString::fromUtf8(expected[i].tooltip)) << i;
        EXPECT_EQ(actions[i]->isVisible(), expected[i].visible) << i;
        EXPECT_FALSE(actions[i]->icon().isNull()) << i;
    }
    EXPECT_EQ(toolbar->action(Tool::Subplots), actions[7]);
    // Only the subplots button is hidden among the shown buttons.
    int shown = 0;
    for (QToolButton* b : toolbar->findChildren<QToolButton*>()) shown += b->isVisible();
    // Seven tools are in the table, less the hidden Subplots.
    EXPECT_EQ(shown, 6);
}

TEST_F(ToolbarTest, ModesExcludeEachOtherAndToggleOff) {
    // Switching straight from Pan to Zoom counts as one change. The sequence Pan, Zoom, None, Pan,
    // None therefore gives the 5 signals expected at the end.
    QSignalSpy modes(toolbar, &NavigationToolbar::modeChanged);
    toolbar->action(Tool::Pan)->trigger();
    EXPECT_EQ(toolbar->mode(), Mode::Pan);
    EXPECT_TRUE(toolbar->action(Tool::Pan)->isChecked());

    toolbar->action(Tool::Zoom)->trigger();
    EXPECT_EQ(toolbar->mode(), Mode::Zoom);
    EXPECT_FALSE(toolbar->action(Tool::Pan)->isChecked());
    EXPECT_TRUE(toolbar->action(Tool::Zoom)->isChecked());
    EXPECT_TRUE(toolbar->isZoomActive());

    toolbar->action(Tool::Zoom)->trigger();
    EXPECT_EQ(toolbar->mode(), Mode::None);
    EXPECT_FALSE(toolbar->action(Tool::Zoom)->isChecked());

    // This list holds buttons only, so Pan is number 3 here, while among the actions a separator
    // comes first and makes it number 4.
    QTest::mouseClick(toolbar->findChildren<QToolButton*>()[3], Qt::LeftButton);  // Pan button
    EXPECT_EQ(toolbar->mode(), Mode::Pan);
    QTest::mouseClick(toolbar->findChildren<QToolButton*>()[3], Qt::LeftButton);
    EXPECT_EQ(toolbar->mode(), Mode::None);
    EXPECT_EQ(modes.count(), 5);
}

TEST_F(ToolbarTest, ZoomRectangleZoomsAndFillsTheHistory) {
    toolbar->setMode(Mode::Zoom);
    // The drag runs from the top left to the bottom right corner, so y goes downwards, yet the
    // limits must come out in ascending order. A pixel is at least 10/700 = 0.014 on x, and the
    // tolerance allows for about two.
    zoomTo(2.0, 0.5, 6.0, -0.5);
    EXPECT_NEAR(xRange().lower, 2.0, 0.03);
    EXPECT_NEAR(xRange().upper, 6.0, 0.03);
    EXPECT_NEAR(yRange().lower, -0.5, 0.01);
    EXPECT_NEAR(yRange().upper, 0.5, 0.01);
    EXPECT_EQ(toolbar->history().size(), 2);  // home view + zoomed view

    // These corners are converted in the zoomed view [2, 6]. The history then holds home, [2, 6]
    // and [3, 4].
    zoomTo(3.0, 0.2, 4.0, -0.2);
    EXPECT_NEAR(xRange().lower, 3.0, 0.03);
    EXPECT_NEAR(xRange().upper, 4.0, 0.03);

    toolbar->back();
    EXPECT_NEAR(xRange().lower, 2.0, 0.03);
    toolbar->back();
    // A view taken from the history is restored from its stored limits, not from pixels, so it
    // must be exactly equal.
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    EXPECT_EQ(yRange(), QCPRange(-1.0, 1.0));
    toolbar->back();  // never past the home view
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    toolbar->forward();
    toolbar->forward();
    toolbar->forward();  // never past the newest view
    EXPECT_NEAR(xRange().lower, 3.0, 0.03);
    // Home goes after [3, 4] as a new entry instead of moving back to the first one, which is why
    // one step back leads to [3, 4].
    toolbar->home();
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    toolbar->back();  // Home is a step of its own
    EXPECT_NEAR(xRange().lower, 3.0, 0.03);
}

TEST_F(ToolbarTest, RightZoomRectangleZoomsOut) {
    toolbar->setMode(Mode::Zoom);
    // The rectangle is 2 wide and must hold the old 10, so the scale is 5: the new view is 50 wide
    // and starts at 0 - 4 * 5 = -20. Pixel rounding grows with that scale, hence the wider
    // tolerance.
    mouseDrag(plot, at(4.0, 0.5), at(6.0, -0.5), Qt::RightButton);
    // The former view [0, 10] now fills the rectangle's place, [4, 6] of the axes.
    EXPECT_NEAR(xRange().lower, -20.0, 0.5);
    EXPECT_NEAR(xRange().upper, 30.0, 0.5);
}

TEST_F(ToolbarTest, TinyZoomRectangleIsDiscardedButHomeIsRecorded) {
    toolbar->setMode(Mode::Zoom);
    // Computed once for the three drags, which is valid because the first two leave the view
    // unchanged.
    const QPointF from = at(5.0, 0.0);
    mouseDrag(plot, from, from + QPointF(60, 5));  // 5 px high: discarded
    mouseDrag(plot, from, from + QPointF(5, 60));  // 5 px wide: discarded
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    EXPECT_EQ(yRange(), QCPRange(-1.0, 1.0));
    // Discarded drags still record the home view, and the second one does not add it again.
    EXPECT_EQ(toolbar->history().size(), 1);

    mouseDrag(plot, from, from + QPointF(6, 6));  // just large enough
    // Six pixels are about a tenth of a unit on an axis several hundred pixels wide.
    EXPECT_LT(xRange().size(), 1.0);
    toolbar->home();
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
}

TEST_F(ToolbarTest, PanMovesWithLeftAndStretchesWithRight) {
    toolbar->setMode(Mode::Pan);
    // The pointer goes 2 to the left and 0.5 up, so x shifts by +2 and y by -0.5. Event positions
    // keep their fractions, which allows a tolerance of 1e-9.
    mouseDrag(plot, at(5.0, 0.0), at(3.0, 0.5));
    EXPECT_NEAR(xRange().lower, 2.0, 1e-9);
    EXPECT_NEAR(xRange().upper, 12.0, 1e-9);
    EXPECT_NEAR(yRange().lower, -1.5, 1e-9);
    EXPECT_NEAR(yRange().upper, 0.5, 1e-9);
    // The drag sends four moves but adds a single entry after home.
    EXPECT_EQ(toolbar->history().size(), 2);

    toolbar->home();
    const double axesWidth = plot->axisRect()->width();
    // Dragging right by the whole axes width stretches x tenfold about the press point.
    mouseDrag(plot, at(4.0, 0.0), at(4.0, 0.0) + QPointF(axesWidth, 0), Qt::RightButton);
    // The limits lie 4 below and 6 above the press point. Divided by ten these distances give 4 -
    // 0.4 = 3.6 and 4 + 0.6 = 4.6. There is no vertical movement, so y keeps its size.
    EXPECT_NEAR(xRange().lower, 3.6, 1e-9);
    EXPECT_NEAR(xRange().upper, 4.6, 1e-9);
    EXPECT_NEAR(yRange().size(), 2.0, 1e-9);

    toolbar->back();
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
}

TEST_F(ToolbarTest, NavigationIgnoresPressesOutsideTheAxesAndWithoutMode) {
    mouseDrag(plot, at(2.0, 0.5), at(6.0, -0.5));  // no mode
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    toolbar->setMode(Mode::Zoom);
    mouseDrag(plot, QPointF(2, 2), at(6.0, -0.5));  // starts outside the axes
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
    // Unlike a rectangle that is too small, a press outside the axes does not even record the home
    // view. The three calls below therefore run on an empty history and must leave the ranges
    // alone.
    EXPECT_TRUE(toolbar->history().isEmpty());
    toolbar->home();
    toolbar->back();
    toolbar->forward();
    EXPECT_EQ(xRange(), QCPRange(0.0, 10.0));
}

// One notification per change, after it, with the vertical limits already set.
TEST_F(ToolbarTest, EveryViewChangeIsReportedOnceAfterBothAxesAreSet) {
    PlotEvents* events = PlotEvents::of(plot);
    // Pairs the reported x limits with the y limits at that very moment. If y were set after the
    // signal, the second value would still be the old one.
    std::vector<std::pair<QCPRange, QCPRange>> seen;
    QObject::connect(events, &PlotEvents::xRangeChanged, plot,
                     [&](const QCPRange& x) { seen.emplace_back(x, plot->yAxis->range()); });
    toolbar->setMode(Mode::Zoom);
    zoomTo(2.0, 0.5, 6.0, -0.5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, xRange());
    EXPECT_EQ(seen[0].second, yRange());
    toolbar->back();
    toolbar->forward();
    toolbar->home();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].first, QCPRange(0.0, 10.0));
    EXPECT_EQ(seen[3].second, QCPRange(-1.0, 1.0));
    // Setting the range directly on the axis is reported too, but setting an equal range is not: 4
    // + 1 = 5.
    plot->xAxis->setRange(1.0, 2.0);  // a change by the program
    plot->xAxis->setRange(1.0, 2.0);  // no change
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(ToolbarTest, ReadoutShowsThePlotsTextOverTheAxesOnly) {
    toolbar->setCoordinateFormatter(
        [](double x, double) { return QStringLiteral("t = %1 s").arg(x, 0, 'f', 4); });
    QFont font("Calibri", 14);
    font.setBold(true);
    toolbar->setReadoutFont(font);
    sendMouse(plot, QEvent::MouseMove, at(2.5, 0.0), Qt::NoButton, Qt::NoButton);
    // Only the beginning is compared, which leaves the last digits open to rounding in the
    // conversion from pixels.
    EXPECT_TRUE(toolbar->readout()->text().startsWith("t = 2.5"));
    sendMouse(plot, QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(toolbar->readout()->text(), QString());
    EXPECT_TRUE(toolbar->readout()->font().bold());
    // An empty text from the formatter leaves the readout empty even over the axes.
    toolbar->setCoordinateFormatter([](double, double) { return QString(); });
    sendMouse(plot, QEvent::MouseMove, at(2.5, 0.0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(toolbar->readout()->text(), QString());
}

TEST_F(ToolbarTest, ExtraWidgetsSitBetweenTheToolsAndTheReadout) {
    auto* duration = new QLabel("Durée de la sélection : 2.5000 s");
    auto* multiplier = new QLabel("x");
    toolbar->addWidgetAfterTools(duration, 10, 10);
    toolbar->addWidgetBeforeReadout(multiplier, 5, 5);
    toolbar->readout()->setText("t = 1.0000 s");
    // The new widgets and the longer text must be laid out before positions are read.
    QApplication::processEvents();
    const QList<QToolButton*> buttons = toolbar->findChildren<QToolButton*>();
    const int toolsRight = buttons.last()->mapTo(toolbar, QPoint(buttons.last()->width(), 0)).x();
    const int durationLeft = duration->mapTo(toolbar, QPoint(0, 0)).x();
    const int multiplierLeft = multiplier->mapTo(toolbar, QPoint(0, 0)).x();
    const int readoutLeft = toolbar->readout()->mapTo(toolbar, QPoint(0, 0)).x();
    EXPECT_GE(durationLeft, toolsRight + 10);
    EXPECT_GT(multiplierLeft, durationLeft + duration->width());
    EXPECT_GE(readoutLeft, multiplierLeft + multiplier->width() + 5);
    // The readout must reach the right end of the toolbar, give or take 10 pixels.
    EXPECT_GE(readoutLeft + toolbar->readout()->width(), toolbar->width() - 10);
}

}  // namespace
