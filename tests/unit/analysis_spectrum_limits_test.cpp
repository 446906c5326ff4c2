// What stops a spectrum before or while it runs: the memory the machine has
// available, and a stop asked by whoever waits for it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stop_token>

#include "analysis/fft_engine.h"
#include "analysis/spectrum.h"
#include "support/byte_sizes.h"

namespace {


// A tone at bin n/7 exactly.
std::vector<double> tone(std::int64_t n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    const double cycles = static_cast<double>(n / 7) / static_cast<double>(n);
    for (std::int64_t j = 0; j < n; ++j) x[j] = std::sin(2 * std::numbers::pi * cycles * j);
    return x;
}

// The machine that compute_spectrum sees, for the test's lifetime.
class Machine {
public:
    explicit Machine(std::optional<std::uint64_t> available) {
        set_spectrum_memory_query([available] { return available; });
    }
    ~Machine() { set_spectrum_memory_query({}); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
};

struct LengthCase {
    const char* name;
    std::int64_t n;
    DftMethod method;
};

class SpectrumLimits : public ::testing::TestWithParam<LengthCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(dft_method_for(GetParam().n), GetParam().method);
        clear_dft_plans();
    }
    void TearDown() override { clear_dft_plans(); }
};

// Just short of the room (the margin left to the system is at least 256 MiB):
// refused before anything is allocated, the old magnitudes dropped. With the
// room: computed. The room is the check's own figure: whether that figure is
// true, the real peak of each method measured in a child process says
// (analysis_spectrum_memory_test).
TEST_P(SpectrumLimits, StartsOnlyWhenItsMemoryIsAvailable) {
    const std::int64_t n = GetParam().n;
    const std::vector<double> x = tone(n);
    const std::uint64_t need = spectrum_memory_need(n);
    EXPECT_GE(need, static_cast<std::uint64_t>(n / 2 + 1) * sizeof(double));
    Spectrum s = compute_spectrum(tone(100), 1000);
    clear_dft_plans();
    std::string error;
    {
        const Machine small(need + 256 * MiB - 1);
        EXPECT_EQ(compute_spectrum(x, 1000, s, &error), SpectrumStatus::too_large);
    }
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(dft_plan_cache_contents().lengths.empty());  // no plan made

    const Machine enough(need + 256 * MiB);
    EXPECT_EQ(compute_spectrum(x, 1000, s, &error), SpectrumStatus::ok);
    EXPECT_EQ(s.peak_bin, n / 7);
}

// Asked before the start, a stop starts nothing; asked once the plan exists,
// the transform leaves off at its first look.
TEST_P(SpectrumLimits, AStopLeavesNoSpectrum) {
    const std::int64_t n = GetParam().n;
    const std::vector<double> x = tone(n);
    std::stop_source source;
    source.request_stop();
    Spectrum s = compute_spectrum(tone(100), 1000);
    clear_dft_plans();
    std::string error;
    EXPECT_EQ(compute_spectrum(x, 1000, s, &error, source.get_token()), SpectrumStatus::cancelled);
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(dft_plan_cache_contents().lengths.empty());

    std::vector<double> out(static_cast<std::size_t>(n / 2 + 1));
    real_dft_magnitudes(x, out);  // the plan is made
    EXPECT_THROW(real_dft_magnitudes(x, out, source.get_token()), TransformCancelled);
    // The next one without a stop is whole.
    EXPECT_EQ(compute_spectrum(x, 1000, s, &error), SpectrumStatus::ok);
    EXPECT_EQ(s.peak_bin, n / 7);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, SpectrumLimits,
    ::testing::Values(LengthCase{"Smooth", 44100, DftMethod::direct},
                      LengthCase{"PrimeWithSmoothPredecessor", 65537, DftMethod::rader},
                      LengthCase{"OtherPrime", 100019, DftMethod::chirp_z},
                      LengthCase{"TwoTimesAPrime", 2 * 65537, DftMethod::split},
                      LengthCase{"FiveTimesAnotherPrime", 5 * 100019, DftMethod::split},
                      LengthCase{"FiveTimesALongerPrime", 5 * 209717, DftMethod::split}),
    [](const auto& info) { return std::string(info.param.name); });

// A system that says nothing about its memory: the allocation is the check.
TEST(SpectrumLimits, UnknownMemoryDoesNotStopASpectrum) {
    const Machine silent(std::nullopt);
    Spectrum s;
    EXPECT_EQ(compute_spectrum(tone(1000), 1000, s), SpectrumStatus::ok);
}

}  // namespace
