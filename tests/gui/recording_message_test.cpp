// The message of a recording that a fault ended: how much was kept, in French.
#include <gtest/gtest.h>

#include "widgets/message_box.h"

namespace {

// seconds is the length given to the message, says the text expected for it. Rounding comes before
// the choice of unit: 59.96 s is 60.0 s in tenths, so it reads 1 min 0 s.
struct Kept {
    double seconds;
    const char* says;
};

class RecordingInterrupted : public ::testing::TestWithParam<Kept> {};

TEST_P(RecordingInterrupted, SaysHowLongWasKept) {
    const MessageBoxSpec spec = boites::enregistrement_interrompu(GetParam().seconds);
    EXPECT_EQ(spec.texte,
              QString("Enregistrement interrompu : les %1 enregistrées sont conservées.")
                  .arg(QString::fromUtf8(GetParam().says)));
    EXPECT_EQ(spec.titre, "Vel-turi");
    EXPECT_FALSE(spec.attend);
}

// From one minute on the tenths are gone: 603.4 s gives 10 min 3 s. 3599.6 s rounds to 3600 s and
// stays in minutes, with no hours.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordingInterrupted,
                         ::testing::Values(Kept{0.1, "0,1 s"}, Kept{9.44, "9,4 s"},
                                           Kept{59.9, "59,9 s"}, Kept{59.96, "1 min 0 s"},
                                           Kept{603.4, "10 min 3 s"}, Kept{3599.6, "60 min 0 s"}));

}  // namespace
