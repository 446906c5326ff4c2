// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plot/minmax_summary.h"

namespace {

// Checks MinMaxSummary against a plain scan of the same values, which serves as the reference. The
// scan starts from the empty extent and widens it with finite values, so a range without any stays
// empty, as the summary's must. Random ranges and consecutive columns are compared over several
// data sizes, with fixed seeds so that a failure can be reproduced. The remaining tests cover
// non-finite values, missing data and ranges that are reversed or reach past the data.
MinMaxSummary::Extent bruteForce(const std::vector<double>& v, int64_t begin, int64_t end) {
    MinMaxSummary::Extent e = MinMaxSummary::emptyExtent();
    for (int64_t i = std::max<int64_t>(begin, 0); i < std::min<int64_t>(end, v.size()); ++i) {
        if (!std::isfinite(v[i])) continue;
        e.min = std::min(e.min, v[i]);
        e.max = std::max(e.max, v[i]);
    }
    return e;
}

// Noise with isolated one-sample spikes, the peaks a careless summary would miss.
std::shared_ptr<std::vector<double>> spikyNoise(int64_t n, unsigned seed) {
    // The seed comes from the caller, which adds the size to 42, so each size has its own noise
    // but the same one on every run.
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::uniform_real_distribution<double> spike(-1.0, 1.0);
    auto v = std::make_shared<std::vector<double>>(n);
    for (int64_t i = 0; i < n; ++i) (*v)[i] = noise(rng);
    // As 997 is odd, the spikes fall at changing offsets within any block whose length is a power
    // of two. They reach up to 5 in size, against a noise deviation of 0.1.
    for (int64_t i = 0; i < n; i += 997) (*v)[i] = 5.0 * spike(rng);
    return v;
}

class MinMaxSummaryVsBruteForce : public ::testing::TestWithParam<int64_t> {};

TEST_P(MinMaxSummaryVsBruteForce, EveryRangeAtEveryZoomGivesTheExactExtent) {
    const int64_t n = GetParam();
    auto values = spikyNoise(n, 42u + static_cast<unsigned>(n));
    const MinMaxSummary summary(values);
    ASSERT_EQ(summary.size(), n);

    std::mt19937_64 rng(7);
    // Range lengths from one sample to the whole data, like pixel columns at many zooms.
    for (int64_t length = 1; length <= n; length = length * 3 + 1) {
        // Both bounds are inclusive, so b + length never passes n. With n = 1 the one possible
        // start is 0.
        std::uniform_int_distribution<int64_t> start(0, n - length);
        for (int trial = 0; trial < 40; ++trial) {
            const int64_t b = start(rng);
            const MinMaxSummary::Extent got = summary.extent(b, b + length);
            const MinMaxSummary::Extent want = bruteForce(*values, b, b + length);
            // Exact equality is right here: both sides pick one of the stored values and compute
            // nothing from them.
            ASSERT_EQ(got.min, want.min) << "range " << b << "+" << length;
            ASSERT_EQ(got.max, want.max) << "range " << b << "+" << length;
        }
    }
    // Consecutive columns covering everything, as drawn for the whole sound.
    const int64_t columns = 1600;
    for (int64_t c = 0; c < columns; ++c) {
        // A column ends where the next begins, so no sample is skipped or read twice. With n = 1
        // the first 1599 columns are empty and the last is [0, 1). With the largest size, n *
        // columns is about 5.03 billion, which needs 64 bits.
        const int64_t b = n * c / columns, e = n * (c + 1) / columns;
        const MinMaxSummary::Extent got = summary.extent(b, e);
        const MinMaxSummary::Extent want = bruteForce(*values, b, e);
        ASSERT_EQ(got.min, want.min);
        ASSERT_EQ(got.max, want.max);
    }
    const MinMaxSummary::Extent whole = bruteForce(*values, 0, n);
    EXPECT_EQ(summary.whole().min, whole.min);
    EXPECT_EQ(summary.whole().max, whole.max);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MinMaxSummaryVsBruteForce,
                         ::testing::Values(1, 255, 256, 257, 4096 * 16 + 37, 1'000'003,
                                           3 * 65536 * 16 + 11));

TEST(MinMaxSummary, NonFiniteValuesNeverEnterAnExtent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto v = std::make_shared<std::vector<double>>(100000, nan);
    (*v)[70000] = 0.25;
    (*v)[70001] = inf;
    (*v)[123] = -inf;
    const MinMaxSummary summary(v);
    EXPECT_EQ(summary.whole().min, 0.25);
    EXPECT_EQ(summary.whole().max, 0.25);
    // The end is exclusive, so this range stops just before the 0.25 at index 70000. It holds NaN
    // and the -inf at 123, neither of which makes it valid.
    EXPECT_FALSE(summary.extent(0, 70000).isValid());
    // One more index than 70000 as the end brings the 0.25 in, and a single finite value is
    // enough.
    EXPECT_TRUE(summary.extent(69000, 70001).isValid());

    const MinMaxSummary allNaN(std::make_shared<std::vector<double>>(5000, nan));
    EXPECT_FALSE(allNaN.whole().isValid());
}

TEST(MinMaxSummary, EmptyAndOutOfRangeQueriesAreEmpty) {
    const MinMaxSummary empty(std::make_shared<std::vector<double>>());
    EXPECT_EQ(empty.size(), 0);
    EXPECT_FALSE(empty.whole().isValid());
    // A null pointer is accepted and behaves as no data.
    const MinMaxSummary none(nullptr);
    EXPECT_FALSE(none.extent(0, 10).isValid());

    const MinMaxSummary one(std::make_shared<std::vector<double>>(1, 0.0));
    EXPECT_EQ(one.whole().min, 0.0);
    EXPECT_EQ(one.whole().max, 0.0);
    EXPECT_FALSE(one.extent(5, 3).isValid());
    EXPECT_EQ(one.extent(-10, 10).max, 0.0);  // clamped to the data
}

}  // namespace
