/*
 * Checks how times in seconds become half-open sample ranges [first, end) within a sound of n
 * samples. Playback truncates both times to an index and clamps them to the sound, whereas the
 * visible run keeps the samples whose own time lies between both ends, ends included. The two
 * suites share one case type but have separate tables, since the same times can give different
 * ranges under the two rules.
 */
#include <gtest/gtest.h>

#include <limits>

#include "analysis/sample_range.h"

namespace {

// Truncation differs from rounding at 1.99999 samples, which gives 1, and from flooring at -0.9,
// which gives 0 and not -1. NaN and 1e300 have no int64 value and a bare cast of them is
// undefined, so the conversion must handle them itself.
TEST(SampleConversion, TruncatesTowardZero) {
    EXPECT_EQ(sample_index_at(0.5, 44100), 22050);
    EXPECT_EQ(sample_index_at(1.99999 / 44100, 44100), 1);
    EXPECT_EQ(sample_index_at(-0.2, 10000), -2000);
    EXPECT_EQ(sample_index_at(-0.9 / 10000, 10000), 0);
    EXPECT_EQ(sample_index_at(std::numeric_limits<double>::quiet_NaN(), 10000), 0);
    EXPECT_GT(sample_index_at(1e300, 44100), 0);
    EXPECT_DOUBLE_EQ(time_of_sample(22050, 44100), 0.5);
}

struct RangeCase {
    const char* name;
    double t0, t1;
    std::int64_t n;
    double fs;
    SampleRange expected;
};

class PlaybackRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PlaybackRange, TruncatesAndClamps) {
    const RangeCase& c = GetParam();
    const SampleRange r = playback_sample_range(c.t0, c.t1, c.n, c.fs);
    EXPECT_EQ(r.empty(), c.expected.empty());
    // An empty range is compared by its emptiness alone, so {0, 0} in the table stands for an
    // empty range at any position.
    if (!c.expected.empty()) {
        EXPECT_EQ(r, c.expected);
    }
}

// PannedBeforeZero: -0.2 s at 10 kHz is sample -2000, clamped to 0, and 0.8 s is 8000. PastTheEnd:
// 3.0 s is sample 30000, clamped to n = 20000.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackRange,
    ::testing::Values(RangeCase{"Middle", 0.5, 1.5, 441000, 44100, {22050, 66150}},
                      RangeCase{"PannedBeforeZero", -0.2, 0.8, 100000, 10000, {0, 8000}},
                      RangeCase{"PastTheEnd", 0.5, 3.0, 20000, 10000, {5000, 20000}},
                      RangeCase{"WhollyBefore", -2.0, -1.0, 20000, 10000, {0, 0}},
                      RangeCase{"WhollyAfter", 3.0, 4.0, 20000, 10000, {0, 0}},
                      RangeCase{"Reversed", 1.0, 0.5, 20000, 10000, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaybackRange, ExampleCounts) {
    EXPECT_EQ(playback_sample_range(0.5, 1.5, 441000, 44100).count(), 44100);
    EXPECT_EQ(playback_sample_range(-0.2, 0.8, 100000, 10000).count(), 8000);
}

class VisibleRun : public ::testing::TestWithParam<RangeCase> {};

TEST_P(VisibleRun, KeepsSamplesWithinBothEnds) {
    const RangeCase& c = GetParam();
    const SampleRange r = visible_sample_run(c.t0, c.t1, c.n, c.fs);
    EXPECT_EQ(r.count(), c.expected.count());
    if (!c.expected.empty()) {
        EXPECT_EQ(r, c.expected);
    }
    // Whatever the case, the run is exactly the samples with t0 <= j/fs <= t1.
    for (std::int64_t j = 0; j < c.n; ++j) {
        // Comparing times, not products t * fs, gives a reference that rounding in a product can't
        // shift by a sample.
        const double t = time_of_sample(j, c.fs);
        const bool inside = c.t0 <= t && t <= c.t1;
        ASSERT_EQ(inside, j >= r.first && j < r.end) << j;
    }
}

// At 100 Hz, 0.1 s and 0.3 s fall on samples 10 and 30, both kept, hence the end 31; 0.105 s and
// 0.295 s fall at 10.5 and 29.5, leaving 11 to 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleRun,
    ::testing::Values(RangeCase{"EndsOnSamples", 0.1, 0.3, 1000, 100, {10, 31}},
                      RangeCase{"EndsBetweenSamples", 0.105, 0.295, 1000, 100, {11, 30}},
                      RangeCase{"ProductsOffByRounding", 0.3, 0.7, 100, 10, {3, 8}},
                      RangeCase{"Whole", -1.0, 100.0, 1000, 100, {0, 1000}},
                      RangeCase{"LastSampleOnTheEnd", 9.0, 9.99, 1000, 100, {900, 1000}},
                      RangeCase{"OneSample", 0.2, 0.2, 1000, 100, {20, 21}},
                      RangeCase{"OneSampleBetween", 0.195, 0.205, 1000, 100, {20, 21}},
                      RangeCase{"NoSampleBetween", 0.201, 0.209, 1000, 100, {0, 0}},
                      RangeCase{"Before", -0.5, -0.1, 1000, 100, {0, 0}},
                      RangeCase{"After", 10.0, 11.0, 1000, 100, {0, 0}},
                      RangeCase{"ThirdsOfASecond", 1.0 / 3, 2.0 / 3, 100, 30, {10, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
