/*
 * Checks how condition_signal() prepares samples in place for display: scaled to a peak of 1,
 * centred when the mean is large enough, with a vertical range and a duration reported. A table of
 * small signals covers the thresholds and degenerate inputs, and a stereo file then takes the same
 * path through read_sound_file().
 */
#include <gtest/gtest.h>

#include "analysis/signal_conditioning.h"
#include "audio/sound_file.h"
#include "unit/sound_file_test_files.h"

namespace {

struct ConditioningCase {
    const char* name;
    std::vector<double> input;
    std::vector<double> expected;
    bool mean_removed;
    double range;
};

class Conditioning : public ::testing::TestWithParam<ConditioningCase> {};

TEST_P(Conditioning, ScalesCentresAndGivesTheRange) {
    const ConditioningCase& c = GetParam();
    std::vector<double> x = c.input;
    const ConditioningResult r = condition_signal(x, 1000);
    // Stops the test on a size mismatch, since the loop below indexes both vectors.
    ASSERT_EQ(x.size(), c.expected.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.expected[i], 1e-15) << i;
    EXPECT_EQ(r.mean_removed, c.mean_removed);
    EXPECT_DOUBLE_EQ(r.vertical_range, c.range);
    EXPECT_DOUBLE_EQ(r.duration, static_cast<double>(x.size()) / 1000);
}

// 1000 samples: 1, -1, 1, then `fourth`, then zeros. After scaling (peak 1)
// the mean is (1 + fourth) / 1000.
std::vector<double> thousand(double fourth) {
    // The first three samples add up to 1 and the peak is already 1, so scaling changes nothing
    // while `fourth` lies within -1 to 1.
    std::vector<double> x(1000, 0.0);
    x[0] = 1.0;
    x[1] = -1.0;
    x[2] = 1.0;
    x[3] = fourth;
    return x;
}

std::vector<double> minus(std::vector<double> x, double m) {
    for (double& v : x) v -= m;
    return x;
}

// The mean is removed only above 0.001, so exactly 0.001 stays. The range is 1.1 times the final
// peak, rounded: {1, 1, 1, 1, -1} has mean 0.6, leaving a peak of 1.6, and 1.76 becomes 1.8.
// Signals that end up all zero, or empty, still get 1.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conditioning,
    ::testing::Values(
        ConditioningCase{
            "PeakHalfDrawnAtOne", {0.5, -0.25, 0.0, -0.25}, {1, -0.5, 0, -0.5}, false, 1.1},
        ConditioningCase{"NegativePeak", {-2.0, 1.0, 1.0}, {-1, 0.5, 0.5}, false, 1.1},
        ConditioningCase{"MeanOfExactlyOneThousandthKept", thousand(0.0), thousand(0.0), false,
                         1.1},
        ConditioningCase{"MeanAboveOneThousandthRemoved", thousand(0.1),
                         minus(thousand(0.1), 1.1 / 1000), true, 1.1},
        ConditioningCase{
            "RangeRoundedToOneDecimal", {1, 1, 1, 1, -1}, {0.4, 0.4, 0.4, 0.4, -1.6}, true, 1.8},
        ConditioningCase{"OneFrame", {0.3}, {0.0}, true, 1.1},
        ConditioningCase{"Silence", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, false, 1.1},
        ConditioningCase{"Constant", std::vector<double>(10, 0.2), std::vector<double>(10, 0.0),
                         true, 1.1},
        ConditioningCase{"NoSample", {}, {}, false, 1.1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Conditioning, StereoFileIsConditionedOnItsFirstChannel) {
    TempDir dir;
    const std::string path = dir.file("stereo.wav");
    // Channel 0: a 0.5 sine over a 0.1 offset; channel 1: full-scale noise-like.
    ASSERT_TRUE(write_test_sound(
        path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 8000, 8000, [](std::int64_t i, int c) {
            return c == 0 ? 0.1 + sine(i, 100, 8000, 0.4) : (i % 2 ? 1.0 : -1.0);
        }));
    SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.channels, 2);
    const ConditioningResult r = condition_signal(*d.samples, d.samplerate);
    // Channel 0 peaks at 0.1 + 0.4; had channel 1 been used or mixed in, the peak would differ.
    // The tolerance of 1e-6 allows for the file's 32-bit floats.
    EXPECT_NEAR(r.peak, 0.5, 1e-6);
    EXPECT_TRUE(r.mean_removed);
    EXPECT_NEAR(r.mean, 0.2, 1e-6);  // 0.1 / 0.5
    EXPECT_DOUBLE_EQ(r.duration, 1.0);
    EXPECT_DOUBLE_EQ(r.vertical_range, 0.9);  // 1.1 * 0.8
    for (std::int64_t i = 0; i < 8000; i += 250)
        EXPECT_NEAR((*d.samples)[i], sine(i, 100, 8000, 0.8), 1e-6) << i;
}

}  // namespace
