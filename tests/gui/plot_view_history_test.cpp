// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plot/view_history.h"
#include "plot/view_math.h"

namespace {

// Plays scripted navigation steps on a ViewHistory and checks the pan and zoom formulas on plain
// numbers, without a plot or a window. A view is made from one integer, so the table can write 2
// for the limits {2, 3, -2, 2}, and different integers give different views. Each table row runs
// on a fresh history: the returned view is checked after a Back, Forward or Home step, and the
// current view and the size at the end.
PlotView view(int i) { return {double(i), double(i) + 1.0, -double(i), double(i)}; }

enum class Op { Clear, RecordHome, Push, Back, Forward, Home };

// Back, Forward and Home ignore arg, and the other three operations ignore returned.
struct Step {
    Op op;
    int arg;                      // view pushed or recorded
    std::optional<int> returned;  // Back/Forward/Home: the view returned (nullopt: none)
};

struct HistoryCase {
    std::string name;
    std::vector<Step> steps;
    std::optional<int> current;  // current view at the end
    int size;
};

class ViewHistoryRules : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(ViewHistoryRules, FollowsTheNavigationRules) {
    const HistoryCase& c = GetParam();
    ViewHistory h;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        std::optional<PlotView> got;
        switch (s.op) {
            case Op::Clear:
                h.clear();
                // Goes on to the next step of the script, past the check of a returned view below
                // the switch, since this operation yields none to compare.
                continue;
            case Op::RecordHome:
                h.recordHomeIfEmpty(view(s.arg));
                continue;
            case Op::Push:
                h.push(view(s.arg));
                continue;
            case Op::Back:
                got = h.back();
                break;
            case Op::Forward:
                got = h.forward();
                break;
            case Op::Home:
                got = h.home();
                break;
        }
        // An empty result is expected only on an empty history. At either end of a filled one,
        // Back and Forward return the view they stay on.
        if (s.returned)
            EXPECT_EQ(got, view(*s.returned)) << "step " << i;
        else
            EXPECT_FALSE(got.has_value()) << "step " << i;
    }
    if (c.current)
        EXPECT_EQ(h.current(), view(*c.current));
    else
        EXPECT_FALSE(h.current().has_value());
    EXPECT_EQ(h.size(), c.size);
}

// Short names keep the rows readable: {B, 0, 1} is a Back, with an unused argument, that must
// return view 1.
const Op R = Op::RecordHome, P = Op::Push, B = Op::Back, F = Op::Forward, H = Op::Home,
         C = Op::Clear;

// In NewViewDropsForwardPart the history 0, 1, 2 is left at 0, and pushing 3 makes it 0, 3, hence
// size 2. In HomeRecordsHomeAgainSoBackReturns it becomes 0, 1, 2, 0, hence size 4. Pushing the
// view that is already current changes nothing, so view 2 can still be reached by Forward.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewHistoryRules,
    ::testing::Values(
        HistoryCase{"EmptyDoesNothing", {{B, 0, {}}, {F, 0, {}}, {H, 0, {}}}, {}, 0},
        HistoryCase{"FirstRecordIsHome", {{R, 0, {}}, {P, 1, {}}, {B, 0, 0}, {F, 0, 1}}, 1, 2},
        HistoryCase{
            "RecordHomeOnlyWhenEmpty", {{R, 0, {}}, {P, 1, {}}, {R, 5, {}}, {B, 0, 0}}, 0, 2},
        HistoryCase{
            "BackStopsAtHome", {{R, 0, {}}, {P, 1, {}}, {B, 0, 0}, {B, 0, 0}, {B, 0, 0}}, 0, 2},
        HistoryCase{"ForwardStopsAtNewest",
                    {{R, 0, {}}, {P, 1, {}}, {P, 2, {}}, {F, 0, 2}, {F, 0, 2}},
                    2,
                    3},
        HistoryCase{"NewViewDropsForwardPart",
                    {{R, 0, {}},
                     {P, 1, {}},
                     {P, 2, {}},
                     {B, 0, 1},
                     {B, 0, 0},
                     {P, 3, {}},
                     {F, 0, 3},
                     {B, 0, 0},
                     {B, 0, 0}},
                    0,
                    2},
        HistoryCase{"HomeRecordsHomeAgainSoBackReturns",
                    {{R, 0, {}}, {P, 1, {}}, {P, 2, {}}, {H, 0, 0}, {B, 0, 2}, {F, 0, 0}},
                    0,
                    4},
        HistoryCase{"HomeOnHomeAddsNothing", {{R, 0, {}}, {H, 0, 0}, {H, 0, 0}}, 0, 1},
        HistoryCase{"SameViewNotRecordedTwiceAndForwardKept",
                    {{R, 0, {}}, {P, 1, {}}, {P, 2, {}}, {B, 0, 1}, {P, 1, {}}, {F, 0, 2}},
                    2,
                    3},
        HistoryCase{"ClearForgetsAll",
                    {{R, 0, {}},
                     {P, 1, {}},
                     {C, 0, {}},
                     {B, 0, {}},
                     {H, 0, {}},
                     {R, 7, {}},
                     {P, 8, {}},
                     {H, 0, 7}},
                    7,
                    3}),
    [](const auto& info) { return info.param.name; });

// --- Pan and zoom arithmetic ---------------------------------------------

TEST(ViewMath, LeftPanMovesTheViewWithThePointer) {
    // Dragging right by a quarter of the axes shows what lay a quarter further left.
    const AxisLimits moved = pannedLimits({0.0, 10.0}, 0.25);
    // The width of 10 times 0.25 gives a shift of 2.5, taken from both limits.
    EXPECT_DOUBLE_EQ(moved.lower, -2.5);
    EXPECT_DOUBLE_EQ(moved.upper, 7.5);
}

TEST(ViewMath, RightPanStretchesAboutThePressPointTenfoldPerAxisLength) {
    // The last argument is the drag in axis lengths and acts as a power of ten. At 1 the distances
    // 4 and 6 from the press point shrink to 0.4 and 0.6, at -1 they grow to 40 and 60, and at 0
    // the view stays as it is.
    const AxisLimits stretched = stretchedLimits({0.0, 10.0}, 4.0, 1.0);
    EXPECT_DOUBLE_EQ(stretched.lower, 3.6);
    EXPECT_DOUBLE_EQ(stretched.upper, 4.6);
    const AxisLimits compressed = stretchedLimits({0.0, 10.0}, 4.0, -1.0);
    EXPECT_DOUBLE_EQ(compressed.lower, -36.0);
    EXPECT_DOUBLE_EQ(compressed.upper, 64.0);
    const AxisLimits still = stretchedLimits({0.0, 10.0}, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(still.lower, 0.0);
    EXPECT_DOUBLE_EQ(still.upper, 10.0);
}

TEST(ViewMath, ZoomOutFitsTheViewIntoTheRectangle) {
    // The old view [0, 10] must land on the rectangle [2, 4] of the new view.
    const AxisLimits out = zoomedOutLimits({0.0, 10.0}, 2.0, 4.0);
    // In numbers the new view is [-10, 40]: 50 wide, with the old limits at 10/50 = 0.2 and 20/50
    // = 0.4, the same fractions as 2 and 4 in the old view.
    const double scale = (out.upper - out.lower) / 10.0;
    EXPECT_DOUBLE_EQ(scale, 5.0);
    EXPECT_DOUBLE_EQ((0.0 - out.lower) / (out.upper - out.lower), 0.2);
    EXPECT_DOUBLE_EQ((10.0 - out.lower) / (out.upper - out.lower), 0.4);
}

}  // namespace
