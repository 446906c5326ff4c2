#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <random>

#include "analysis/four_step.h"

namespace {

std::vector<double> noise(std::int64_t n) {
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = u(gen) + 0.25;  // with an offset: X_0 stands out
    return x;
}

// FFTW's own real transform, k <= n/2.
std::vector<std::complex<double>> fftw_half_spectrum(std::vector<double> x) {
    const auto n = static_cast<std::int64_t>(x.size());
    std::vector<std::complex<double>> z(static_cast<std::size_t>(n / 2 + 1));
    std::lock_guard lock(fftw_planner_mutex());
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), x.data(),
                                          reinterpret_cast<fftw_complex*>(z.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return z;
}

class FourStepOfLength : public ::testing::TestWithParam<std::int64_t> {};

// Every X_k, k <= n/2, is in the spectrum at [k1 a + k2] for k = k1 + P k2, or
// as the conjugate of X_(n-k).
TEST_P(FourStepOfLength, GivesFftwsSpectrumInItsLayout) {
    const std::int64_t n = GetParam();
    const std::vector<double> x = noise(n);
    const auto reference = fftw_half_spectrum(x);
    const RealFourStep t(n);
    ASSERT_EQ(t.columns() * t.column_length(), n);
    std::vector<fftw_complex> spectrum(static_cast<std::size_t>(t.spectrum_size()));
    t.forward(x.data(), spectrum.data(), {});
    double worst = 0, largest = 0;
    std::vector<bool> seen(reference.size(), false);
    for (std::int64_t k1 = 0; k1 < t.rows(); ++k1) {
        for (std::int64_t k2 = 0; k2 < t.columns(); ++k2) {
            const std::int64_t k = k1 + t.column_length() * k2;
            std::complex<double> got(spectrum[k1 * t.columns() + k2][0],
                                     spectrum[k1 * t.columns() + k2][1]);
            std::int64_t index = k;
            if (k > n / 2) {
                index = n - k;
                got = std::conj(got);
            }
            seen[static_cast<std::size_t>(index)] = true;
            worst = std::max(worst, std::abs(got - reference[static_cast<std::size_t>(index)]));
            largest = std::max(largest, std::abs(reference[static_cast<std::size_t>(index)]));
        }
    }
    EXPECT_LT(worst, 1e-12 * largest);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

// Forward and back give n times the samples, through the callers' blocks.
TEST_P(FourStepOfLength, ComesBackToTheSamplesTimesN) {
    const std::int64_t n = GetParam();
    const std::vector<double> x = noise(n);
    const RealFourStep t(n);
    const std::int64_t a = t.columns(), p = t.column_length();
    std::vector<fftw_complex> spectrum(static_cast<std::size_t>(t.spectrum_size()));
    t.forward_columns(
        [&](std::int64_t first, std::int64_t count, double* b) {
            for (std::int64_t j2 = 0; j2 < p; ++j2)
                for (std::int64_t c = 0; c < count; ++c) b[c * p + j2] = x[first + c + a * j2];
        },
        spectrum.data(), {});
    t.transform_rows(spectrum.data(), {}, true, {});
    std::vector<double> y(x.size(), 0.0);
    t.backward_columns(spectrum.data(),
                       [&](std::int64_t first, std::int64_t count, double* b) {
                           for (std::int64_t j2 = 0; j2 < p; ++j2)
                               for (std::int64_t c = 0; c < count; ++c)
                                   y[first + c + a * j2] = b[c * p + j2];
                       },
                       {});
    double worst = 0;
    for (std::size_t j = 0; j < x.size(); ++j)
        worst = std::max(worst, std::abs(y[j] / static_cast<double>(n) - x[j]));
    EXPECT_LT(worst, 1e-13);
}

// Even and odd lengths; column counts that are and aren't a multiple of the
// block; odd rows (unaligned); a length near the one a view of four minutes
// has; long enough for the passes to be split over the cores, evenly or not.
INSTANTIATE_TEST_SUITE_P(Lengths, FourStepOfLength,
                         ::testing::Values(4, 6, 9, 100, 1000, 3 * 5 * 7 * 11 * 13, 44100,
                                           2 * 3 * 3 * 5 * 7 * 7 * 11, 1 << 16, 10584000 / 24,
                                           1 << 20, 3 * 3 * 3 * 3 * 3 * 5 * 7 * 11 * 13));

}  // namespace
