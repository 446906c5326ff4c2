// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/minmax_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/halves.h"

namespace {

inline void include(MinMaxSummary::Extent& e, double v) {
    // Comparisons with NaN are false, so NaN never enters; infinities are excluded explicitly.
    if (std::isfinite(v)) {
        if (v < e.min) e.min = v;
        if (v > e.max) e.max = v;
    }
}

}  // namespace

MinMaxSummary::Extent MinMaxSummary::emptyExtent() {
    return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

MinMaxSummary::MinMaxSummary(std::shared_ptr<const std::vector<double>> values)
    : m_values(std::move(values)), m_whole(emptyExtent()) {
    if (!m_values) return;
    const std::vector<double>& v = *m_values;
    m_size = static_cast<int64_t>(v.size());

    int64_t blocks = m_size / kBaseBlock;
    if (blocks > 0) {
        Level base{kBaseBlock, std::vector<double>(blocks), std::vector<double>(blocks)};
        // The one pass over every value, on both cores for a long sound.
        in_two_halves(
            static_cast<std::size_t>(blocks), 1,
            [&](std::size_t first, std::size_t last) {
                for (std::size_t b = first; b < last; ++b) {
                    Extent e = emptyExtent();
                    const double* p = v.data() + b * kBaseBlock;
                    for (int64_t i = 0; i < kBaseBlock; ++i) include(e, p[i]);
                    base.mins[b] = e.min;
                    base.maxs[b] = e.max;
                }
            },
            kHalvesFrom / kBaseBlock);
        m_levels.push_back(std::move(base));
    }
    while (!m_levels.empty() && static_cast<int64_t>(m_levels.back().mins.size()) >= kFactor) {
        const Level& below = m_levels.back();
        const int64_t count = static_cast<int64_t>(below.mins.size()) / kFactor;
        Level up{below.blockSize * kFactor, std::vector<double>(count), std::vector<double>(count)};
        for (int64_t b = 0; b < count; ++b) {
            // Empty blocks hold (+inf, -inf), which min/max absorb.
            up.mins[b] = *std::min_element(below.mins.begin() + b * kFactor,
                                           below.mins.begin() + (b + 1) * kFactor);
            up.maxs[b] = *std::max_element(below.maxs.begin() + b * kFactor,
                                           below.maxs.begin() + (b + 1) * kFactor);
        }
        m_levels.push_back(std::move(up));
    }
    m_whole = extent(0, m_size);
}

// The two scans below run for every pixel column of every redraw: plain loops over
// raw pointers, so that they stay fast in unoptimised builds too.
void MinMaxSummary::scanRaw(int64_t begin, int64_t end, Extent& e) const {
    const double* p = m_values->data();
    double lo = e.min, hi = e.max;
    for (int64_t i = begin; i < end; ++i) {
        const double v = p[i];
        // NaN fails every comparison; the bounds keep infinities out.
        if (v < lo && v >= -std::numeric_limits<double>::max()) lo = v;
        if (v > hi && v <= std::numeric_limits<double>::max()) hi = v;
    }
    e.min = lo;
    e.max = hi;
}

void MinMaxSummary::scanLevel(const Level& level, int64_t first, int64_t last, Extent& e) {
    const double* mins = level.mins.data();
    const double* maxs = level.maxs.data();
    double lo = e.min, hi = e.max;
    for (int64_t b = first; b < last; ++b) {
        if (mins[b] < lo) lo = mins[b];
        if (maxs[b] > hi) hi = maxs[b];
    }
    e.min = lo;
    e.max = hi;
}

MinMaxSummary::Extent MinMaxSummary::extent(int64_t begin, int64_t end) const {
    Extent e = emptyExtent();
    begin = std::max<int64_t>(begin, 0);
    end = std::min(end, m_size);
    if (begin >= end) return e;

    // Raw values up to the first and from the last whole base block.
    int64_t first = (begin + kBaseBlock - 1) / kBaseBlock;
    int64_t last = end / kBaseBlock;
    if (m_levels.empty() || first >= last) {
        scanRaw(begin, end, e);
        return e;
    }
    scanRaw(begin, first * kBaseBlock, e);
    scanRaw(last * kBaseBlock, end, e);

    // Climb while whole blocks of the next level fit; scan the ragged ends at each level.
    for (size_t k = 0; k < m_levels.size(); ++k) {
        const Level& level = m_levels[k];
        if (k + 1 == m_levels.size()) {
            scanLevel(level, first, last, e);
            break;
        }
        const int64_t upFirst = (first + kFactor - 1) / kFactor;
        const int64_t upLast =
            std::min(last / kFactor, static_cast<int64_t>(m_levels[k + 1].mins.size()));
        if (upFirst >= upLast) {
            scanLevel(level, first, last, e);
            break;
        }
        scanLevel(level, first, upFirst * kFactor, e);
        scanLevel(level, upLast * kFactor, last, e);
        first = upFirst;
        last = upLast;
    }
    return e;
}
