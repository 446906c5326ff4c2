/*
 * Compares UnitRoots with sines and cosines computed in long double, for periods from 1 to
 * 2147483647, and keeps the worst error over the exponents tried.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/unit_roots.h"

namespace {

class UnitRootsOfPeriod : public ::testing::TestWithParam<std::int64_t> {};

// Every octant boundary and its neighbours, the ends, and a spread between.
TEST_P(UnitRootsOfPeriod, MatchExtendedPrecisionSinesAndCosines) {
    const std::int64_t period = GetParam();
    const UnitRoots roots(period);
    std::vector<std::int64_t> es = {0, period - 1};
    for (std::int64_t q = 1; q < 8; ++q)
        for (std::int64_t d = -1; d <= 1; ++d) es.push_back(period * q / 8 + d);
    for (std::int64_t i = 0; i < 997; ++i) es.push_back(period / 997 * i + i % 13);
    double worst = 0;
    for (std::int64_t e : es) {
        // Small periods give exponents outside the range: with period 1, q = 1 gives -1, 0 and 1,
        // and only 0 is kept.
        if (e < 0 || e >= period) continue;
        double re, im;
        roots.at(e, re, im);
        const long double angle = 2.0L * std::numbers::pi_v<long double> * e / period;
        // The sine is added, not subtracted, because the root turns clockwise: its imaginary part
        // is -sin(angle).
        worst = std::max({worst, std::abs(re - static_cast<double>(std::cos(angle))),
                          std::abs(im + static_cast<double>(std::sin(angle)))});
    }
    EXPECT_LT(worst, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Periods, UnitRootsOfPeriod,
                         ::testing::Values(1, 2, 3, 7, 8, 1000, 2 * 1048573, 2147483647,
                                           std::int64_t{2} * 10478161));

}  // namespace
