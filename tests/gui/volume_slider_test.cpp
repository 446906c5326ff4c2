// The volume slider shared by the settings dialogs.
#include "widgets/volume_slider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "widgets/tooltip.h"

// Moving the slider must update the value, the tooltip and the signal together, while a starting
// volume of 0 is kept although the slider's own range begins at 1.
TEST(VolumeSlider, WholeStepsFromOneToHundredWithItsValueInTheTooltip) {
    VolumeSlider v(75);
    EXPECT_EQ(v.slider()->minimum(), 1);
    EXPECT_EQ(v.slider()->maximum(), 100);
    EXPECT_EQ(v.slider()->singleStep(), 1);
    EXPECT_EQ(v.slider()->width(), 500);
    EXPECT_EQ(v.value(), 75);
    EXPECT_EQ(v.tooltip()->texte(), "75");

    QSignalSpy mouvements(&v, &VolumeSlider::volume_change);
    v.slider()->setValue(37);
    EXPECT_EQ(v.value(), 37);
    EXPECT_EQ(v.tooltip()->texte(), "37");
    ASSERT_EQ(mouvements.size(), 1);
    EXPECT_EQ(mouvements[0][0].toInt(), 37);
}

TEST(VolumeSlider, VolumeZeroStaysZeroUntilTheKnobMoves) {
    VolumeSlider v(0);
    EXPECT_EQ(v.slider()->value(), 1);
    EXPECT_EQ(v.tooltip()->texte(), "0");
    EXPECT_EQ(v.value(), 0);
    // The slider already stands at 1, so setting 1 directly would be no change; passing through 2
    // makes it a move.
    v.slider()->setValue(2);
    v.slider()->setValue(1);
    EXPECT_EQ(v.value(), 1);
    EXPECT_EQ(v.tooltip()->texte(), "1");
}
