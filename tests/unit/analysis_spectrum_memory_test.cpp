// What a spectrum takes at its peak, by method and path, against what its
// memory check counted beforehand (spectrum_memory_need): a check that counts
// less lets a spectrum take the memory the rest of the machine needed. Each
// length is the shortest that takes its path with the memory shape of the
// longer ones (a million points, where fixed costs no longer hide the rest;
// beyond the thresholds for the paths by blocks).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/dft_lengths.h"
#include "analysis/spectrum.h"
#include "unit/child_peak_memory.h"

namespace {

struct PeakCase {
    const char* name;
    std::int64_t n;
    DftMethod method;
};

const char* const kChildTest = "SpectrumPeakChild.DISABLED_Measure";

// A tone with some noise-like detail, as a recorded sound has.
std::vector<double> sound(std::int64_t n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j)
        x[j] = std::sin(2 * std::numbers::pi * 440.0 * j / 44100.0) +
               0.1 * std::sin(0.7 * static_cast<double>(j * j % 9973));
    return x;
}

// Run by the test below in a child process, with the length to transform.
TEST(SpectrumPeakChild, DISABLED_Measure) {
    const std::optional<std::string> argument = child_peak::argument();
    ASSERT_TRUE(argument);
    const std::int64_t n = std::stoll(*argument);
    const std::vector<double> x = sound(n);
    Spectrum s;
    child_peak::measure([&] { ASSERT_EQ(compute_spectrum(x, 44100.0, s), SpectrumStatus::ok); });
}

class SpectrumPeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(SpectrumPeak, IsWithinWhatTheCheckCounted) {
    if (!child_peak::kMeaningful) GTEST_SKIP() << "the sanitizer's own memory";
    const PeakCase& c = GetParam();
    ASSERT_EQ(dft_method_for(c.n), c.method);
    const std::optional<std::int64_t> peak = child_peak::of(kChildTest, std::to_string(c.n));
    ASSERT_TRUE(peak);
    const auto need = static_cast<std::int64_t>(spectrum_memory_need(c.n));
    std::printf("%s, n = %lld: peak %.2f, counted %.2f bytes a sample\n", c.name,
                static_cast<long long>(c.n), double(*peak) / double(c.n),
                double(need) / double(c.n));
    EXPECT_LE(*peak, need);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SpectrumPeak,
    ::testing::Values(PeakCase{"Smooth", 1'000'000, DftMethod::direct},
                      PeakCase{"SmoothByBlocks", 1 << 21, DftMethod::direct},
                      PeakCase{"RaderCyclic", 1'006'237, DftMethod::rader},
                      PeakCase{"RaderCyclicByBlocks", 4'201'751, DftMethod::rader},
                      PeakCase{"RaderPaddedByBlocks", 1'048'583, DftMethod::rader},
                      PeakCase{"ChirpZ", 1'000'003, DftMethod::chirp_z},
                      PeakCase{"SplitRaderRows", 16 * 65'537, DftMethod::split},
                      PeakCase{"SplitRaderPaddedRows", 2 * 1'048'583, DftMethod::split},
                      PeakCase{"SplitRaderBatches", 5 * 209'717, DftMethod::split},
                      PeakCase{"SplitChirpZPairs", 10 * 100'019, DftMethod::split},
                      PeakCase{"SplitRowsByChirpZ", 1019 * 1031, DftMethod::split}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
