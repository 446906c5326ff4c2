// The live view's level: RMS and peak in dB below full scale, as written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "audio/live_level.h"

namespace {

// At 48 kHz a 1000 Hz sine has 48 samples a period, so the default length holds 1000 whole periods
// and sample 12 lands on the crest: the peak is `amplitude` itself and the RMS is `amplitude` /
// √2.
std::vector<float> level_tone(double amplitude, int n = 48000) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = float(amplitude * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0));
    return v;
}

TEST(LiveLevel, ReadsRmsAndPeakInDecibelsBelowFullScale) {
    struct Case {
        double amplitude;
        double rms_db;
        double peak_db;
    };
    // For 0.5 the peak is 20·log10(0.5) = -6.02 dB, and the RMS of a sine lies 3.01 dB lower, at
    // -9.03.
    for (const Case c : {Case{1.0, -3.01, 0.0}, Case{0.5, -9.03, -6.02}, Case{0.01, -43.01, -40.0}}) {
        const auto v = level_tone(c.amplitude);
        const LevelReading r = measure_level(v.data(), std::int64_t(v.size()));
        EXPECT_NEAR(r.rms_dbfs, c.rms_db, 0.01) << c.amplitude;
        EXPECT_NEAR(r.peak_dbfs, c.peak_db, 0.01) << c.amplitude;
    }
    // Silence, nothing at all, and what is not a number read as the floor.
    const std::vector<float> silence(100, 0.0f);
    EXPECT_EQ(measure_level(silence.data(), 100).rms_dbfs, kLiveLevelFloorDb);
    EXPECT_EQ(measure_level(nullptr, 0).peak_dbfs, kLiveLevelFloorDb);
    std::vector<float> with_nan = level_tone(0.5, 4800);
    // Sample 7 is not on a crest (those are 12, 36, 60 and so on), so losing it can't move the
    // peak.
    with_nan[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NEAR(measure_level(with_nan.data(), 4800).peak_dbfs, -6.02, 0.01);
}

TEST(LiveLevel, IsWrittenInWholeDecibelsWithATrueMinusSign) {
    EXPECT_EQ(level_text(-12.4), "\u221212 dB");
    // Rounding to zero must drop the sign as well.
    EXPECT_EQ(level_text(-0.2), "0 dB");
    EXPECT_EQ(level_text(0.0), "0 dB");
    EXPECT_EQ(level_text(kLiveLevelFloorDb), "< \u221290 dB");
}

}  // namespace
