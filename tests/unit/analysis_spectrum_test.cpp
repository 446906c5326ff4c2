#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>

#include "analysis/fft_engine.h"
#include "analysis/magnitude_passes.h"
#include "analysis/rader.h"
#include "analysis/spectrum.h"

namespace {

std::vector<double> test_signal(std::int64_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j)
        x[j] = 0.3 * u(gen) + std::sin(2 * std::numbers::pi * 0.07 * j) + 0.05;
    return x;
}

// |X_k| by the definition, in long double, with jk reduced modulo n.
std::vector<double> direct_dft_magnitudes(const std::vector<double>& x) {
    const auto n = static_cast<std::int64_t>(x.size());
    std::vector<long double> c(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n));
    for (std::int64_t r = 0; r < n; ++r) {
        const long double angle = 2.0L * std::numbers::pi_v<long double> * r / n;
        c[r] = std::cos(angle);
        s[r] = std::sin(angle);
    }
    std::vector<double> m(static_cast<std::size_t>(n / 2 + 1));
    for (std::int64_t k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t r = (j * k) % n;
            re += x[j] * c[r];
            im -= x[j] * s[r];
        }
        m[k] = static_cast<double>(std::sqrt(re * re + im * im));
    }
    return m;
}

class SpectrumVersusDirectDft : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SpectrumVersusDirectDft, AgreesToOnePartInABillion) {
    const std::int64_t n = GetParam();
    const std::vector<double> x = test_signal(n, static_cast<unsigned>(n));
    const std::vector<double> reference = direct_dft_magnitudes(x);
    const double largest = *std::max_element(reference.begin(), reference.end());

    const Spectrum s = compute_spectrum(x, 8000.0);
    ASSERT_EQ(s.magnitudes.size(), reference.size());
    EXPECT_EQ(s.size, n);
    EXPECT_DOUBLE_EQ(s.frequency_step, 8000.0 / n);
    for (std::size_t k = 0; k < reference.size(); ++k)
        ASSERT_NEAR(s.magnitudes[k], reference[k] / largest, 1e-9) << "k = " << k;
    EXPECT_EQ(*std::max_element(s.magnitudes.begin(), s.magnitudes.end()), 1.0);
    EXPECT_EQ(s.magnitudes[static_cast<std::size_t>(s.peak_bin)], 1.0);
}

// Powers of two, small primes, smooth lengths; primes whose n - 1 is smooth
// (Rader's convolution, of an even and an odd half length) or not (chirp-z);
// a prime of either kind times an even, odd or composite cofactor.
INSTANTIATE_TEST_SUITE_P(Lengths, SpectrumVersusDirectDft,
                         ::testing::Values(2, 3, 4, 5, 7, 8, 1000, 4096, 4097, 1009, 1019, 2039,
                                           2018, 3027, 4036, 7133, 1009 * 12, 2 * 2039, 3 * 2039,
                                           12 * 2039));

// A prime whose p - 1 is not smooth (16410 = 2 3 5 547), long enough for
// Rader's padded convolutions on whole arrays, one sequence at a time (more
// below, against FFTW).
INSTANTIATE_TEST_SUITE_P(RaderBatches, SpectrumVersusDirectDft, ::testing::Values(2 * 16411));

// Lengths too long for the direct sum: against FFTW's own transform, which is
// slow for them but exact to rounding.
class SpectrumVersusFftw : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SpectrumVersusFftw, AgreesToOnePartInABillion) {
    const std::int64_t n = GetParam();
    const std::vector<double> x = test_signal(n, 7);
    std::vector<double> in(x);
    std::vector<fftw_complex> z(static_cast<std::size_t>(n / 2 + 1));
    {
        std::lock_guard lock(fftw_planner_mutex());
        fftw_plan plan =
            fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), z.data(), FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    std::vector<double> reference(z.size());
    for (std::size_t k = 0; k < z.size(); ++k) reference[k] = std::hypot(z[k][0], z[k][1]);
    const double largest = *std::max_element(reference.begin(), reference.end());

    const Spectrum s = compute_spectrum(x, 8000.0);
    ASSERT_EQ(s.magnitudes.size(), reference.size());
    double worst = 0;
    for (std::size_t k = 0; k < reference.size(); ++k)
        worst = std::max(worst, std::abs(s.magnitudes[k] - reference[k] / largest));
    EXPECT_LT(worst, 1e-9);
    EXPECT_EQ(s.magnitudes[static_cast<std::size_t>(s.peak_bin)], 1.0);
}

// Two large primes; 2^k times a large prime; 3 times a large prime; primes of
// every kind: p - 1 smooth (short, and long enough for the convolution by
// blocks), or not (short: chirp-z; long: padded convolutions, by blocks),
// alone and times a small factor; rows of a length with a large prime factor
// (1009, 2 1009: by the chirp-z transform); a prime of padded convolutions on whole
// arrays times 3 and 17 (sequences three at once; eight, eight, then one), and
// a longer one times 5 (a batch split over the cores); a prime whose padded
// length falls short by the most lags put right afterwards.
INSTANTIATE_TEST_SUITE_P(Lengths, SpectrumVersusFftw,
                         ::testing::Values(1009 * 1013, 8 * 65537, 3 * 131071, 797 * 1031, 65537,
                                           1048573, 4201751, 100019, 5 * 100019, 1048583,
                                           2 * 1048583, 2100011, 3 * 16411, 17 * 16411, 5 * 209717,
                                           2018 * 1013, 1049089));

TEST(DftMethod, LargePrimeFactorsUseRaderOrTheChirpZTransform) {
    EXPECT_EQ(dft_method_for(4096), DftMethod::direct);
    EXPECT_EQ(dft_method_for(441000), DftMethod::direct);
    EXPECT_EQ(dft_method_for(1009), DftMethod::rader);    // 1008 = 2^4 3^2 7
    EXPECT_EQ(dft_method_for(2039), DftMethod::chirp_z);  // 2038 = 2 1019
    EXPECT_EQ(dft_method_for(2018), DftMethod::split);
    EXPECT_EQ(dft_method_for(4036), DftMethod::split);  // 4 * 1009
    EXPECT_EQ(dft_method_for(101), DftMethod::direct);
    EXPECT_EQ(dft_method_for(1048573), DftMethod::chirp_z);  // 1048572 = 2^2 3^3 7 19 73
    EXPECT_EQ(dft_method_for(525001), DftMethod::rader);
    EXPECT_EQ(dft_method_for(26460001), DftMethod::rader);
    // Long primes whose p - 1 is not smooth: Rader's padded convolutions.
    EXPECT_EQ(dft_method_for(10000019), DftMethod::rader);  // 10000018 = 2 7^2 67 1523
    EXPECT_EQ(dft_method_for(1048583), DftMethod::rader);
    // Their padded length: the quicker 2^20 a little short of N - 1 = 1049087
    // (511 lags to put right), not the smallest 7-smooth length above.
    EXPECT_EQ(RaderDft::padded_length(1049089), 1 << 20);
    EXPECT_EQ(RaderDft::shared_lags(1049089), 511);
    EXPECT_EQ(RaderDft::padded_length(1049093), 1053696);  // 2^10 3 7^3, not 2^5 3^8 5
    // On whole arrays, an even length: FFTW's real transforms of an odd one
    // (234375 = 3 5^7 here) are several times slower.
    EXPECT_TRUE(RaderDft::batches_for(230431));
    EXPECT_EQ(RaderDft::padded_length(230431) % 2, 0);
    EXPECT_GE(RaderDft::padded_length(230431), 230429);
    EXPECT_LE(RaderDft::padded_length(230431), 234375 * 101 / 100);
    EXPECT_EQ(dft_method_for(797 * 13147), DftMethod::split);
    EXPECT_EQ(largest_prime_factor(10584000), 7);
    EXPECT_EQ(largest_prime_factor(1048573), 1048573);
    for (std::int64_t n : {1009, 2018, 1048573, 10000019}) {
        EXPECT_GE(chirp_z_length(n), n + n / 2);
        EXPECT_LE(chirp_z_length(n), (n + n / 2) * 11 / 10);
    }
}

struct ToneCase {
    int samplerate;
    std::int64_t n;
};

class SpectrumOfATone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SpectrumOfATone, PeaksAtItsBin) {
    const auto [fs, n] = GetParam();
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) x[j] = std::sin(2 * std::numbers::pi * 440.0 * j / fs);
    const Spectrum s = compute_spectrum(x, fs);
    const std::int64_t bin = 440 * n / fs;
    EXPECT_EQ(s.peak_bin, bin);
    EXPECT_EQ(s.magnitudes[static_cast<std::size_t>(bin)], 1.0);
    EXPECT_NEAR(s.peak_frequency(), 440.0, 1e-9);
    EXPECT_LT(s.magnitudes[static_cast<std::size_t>(bin) + 3], 1e-9);
    EXPECT_FALSE(s.all_zero);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpectrumOfATone,
                         ::testing::Values(ToneCase{44100, 44100}, ToneCase{8000, 4000},
                                           ToneCase{40360, 40360},  // 2^3 5 1009
                                           ToneCase{44100, 88200 * 3}));

TEST(Spectrum, AllZeroGivesNaNEverywhere) {
    const std::vector<double> x(1000, 0.0);
    const Spectrum s = compute_spectrum(x, 1000);
    ASSERT_EQ(s.magnitudes.size(), 501u);
    EXPECT_TRUE(s.all_zero);
    EXPECT_EQ(s.peak_bin, -1);
    EXPECT_TRUE(std::isnan(s.peak_frequency()));
    EXPECT_TRUE(std::all_of(s.magnitudes.begin(), s.magnitudes.end(),
                            [](double v) { return std::isnan(v); }));
}

TEST(Spectrum, FewerThanTwoSamplesGiveNone) {
    Spectrum s;
    std::string error;
    const std::vector<double> one = {0.5};
    EXPECT_EQ(compute_spectrum(one, 100, s, &error), SpectrumStatus::too_few_samples);
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(compute_spectrum(std::span<const double>(), 100).empty());
}

TEST(Spectrum, FrequenciesAndInputUntouched) {
    const std::vector<double> x = test_signal(1001, 7);
    const std::vector<double> copy = x;
    const Spectrum s = compute_spectrum(std::span(x).subspan(1), 1000);  // misaligned start
    EXPECT_EQ(x, copy);
    const std::vector<double> f = spectrum_frequencies(s);
    ASSERT_EQ(f.size(), 501u);
    EXPECT_EQ(f.front(), 0.0);
    EXPECT_DOUBLE_EQ(f.back(), 500.0);
}

TEST(Spectrum, ConcurrentCallsAgreeWithSequentialOnes) {
    const std::vector<std::int64_t> lengths = {1000, 1009, 4096, 3001, 2018, 44100, 1000};
    std::vector<std::vector<double>> inputs, expected;
    for (std::int64_t n : lengths) {
        inputs.push_back(test_signal(n, 3));
        expected.push_back(compute_spectrum(inputs.back(), 1000).magnitudes);
    }
    clear_dft_plans();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (std::size_t i = 0; i < lengths.size(); ++i) {
                    const std::size_t which = (i + t) % lengths.size();
                    if (compute_spectrum(inputs[which], 1000).magnitudes != expected[which])
                        ++mismatches[t];
                    if (t == 0 && round == 2) clear_dft_plans();
                }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

// The cache keeps the plans of the most recently used lengths while their
// tables fit in its limit; one larger than the limit is not kept at all.
TEST(Spectrum, PlanCacheKeepsTheNewestPlansWithinItsLimit) {
    struct RestoreLimit {
        ~RestoreLimit() { set_dft_plan_cache_limit(kDefaultDftPlanCacheBytes); }
    } restore;
    clear_dft_plans();
    // Tables of about 8 bytes a point for smooth lengths, more for a prime.
    set_dft_plan_cache_limit(std::size_t{450} << 10);
    const std::vector<double> x = test_signal(100003, 5);
    auto spectrum_of = [&](std::int64_t n) {
        return compute_spectrum(std::span(x).first(static_cast<std::size_t>(n)), 1000);
    };
    for (std::int64_t n : {20000, 16000, 18000}) spectrum_of(n);
    DftPlanCacheContents c = dft_plan_cache_contents();
    EXPECT_EQ(c.lengths, (std::vector<std::int64_t>{18000, 16000, 20000}));
    EXPECT_LE(c.bytes, dft_plan_cache_limit());

    spectrum_of(16000);  // used again: newest
    spectrum_of(30000);  // the older ones must go to make room
    c = dft_plan_cache_contents();
    EXPECT_EQ(c.lengths, (std::vector<std::int64_t>{30000, 16000}));
    EXPECT_LE(c.bytes, dft_plan_cache_limit());

    // A prime length's chirp-z tables exceed the limit: computed, not kept.
    const Spectrum large = spectrum_of(100003);
    ASSERT_FALSE(large.empty());
    EXPECT_EQ(large.peak_bin, static_cast<std::int64_t>(std::lround(0.07 * 100003)));
    c = dft_plan_cache_contents();
    EXPECT_EQ(c.lengths, (std::vector<std::int64_t>{30000, 16000}));

    // A lower limit drops the oldest at once.
    set_dft_plan_cache_limit(std::size_t{300} << 10);
    c = dft_plan_cache_contents();
    EXPECT_EQ(c.lengths, (std::vector<std::int64_t>{30000}));
    EXPECT_LE(c.bytes, dft_plan_cache_limit());
    clear_dft_plans();
}

}  // namespace

namespace {

// Against the definition, with ties for the largest value from every position.
TEST(ComplexMagnitudes, GivesTheMagnitudesAndTheFirstLargest) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto fn : {complex_magnitudes}) {
        // Short runs, and runs about the length of the blocks it works by.
        for (std::int64_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 1023, 1024, 1025, 2100}) {
            for (std::int64_t first_tie = 0; first_tie < std::max<std::int64_t>(count, 1);
                 ++first_tie) {
                std::vector<double> z(static_cast<std::size_t>(2 * count + 2));
                for (double& v : z) v = u(gen);
                for (std::int64_t k = first_tie; k < count; k += 3) {
                    z[2 * k] = 3.0;  // the largest, several times from first_tie on
                    z[2 * k + 1] = -4.0;
                }
                std::vector<double> out(static_cast<std::size_t>(count) + 1, -7.0);
                const std::int64_t peak = fn(z.data(), out.data(), count);
                for (std::int64_t k = 0; k < count; ++k)
                    ASSERT_DOUBLE_EQ(out[k], std::hypot(z[2 * k], z[2 * k + 1])) << count << k;
                EXPECT_EQ(out[count], -7.0);  // nothing written past the end
                if (count > 0) {
                    ASSERT_EQ(peak, first_tie) << "count " << count;
                }
            }
        }
    }
}

}  // namespace
