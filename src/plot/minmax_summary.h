// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Min/max pyramid over a sequence of values, built once, so that the extent of
// any index range costs O(levels) reads instead of one read per value.
// Non-finite values (NaN, infinities) are left out of every extent.
// Immutable after construction: may be built on a worker thread and shared.
class MinMaxSummary {
public:
    // Smallest block summarised, and the ratio between the block sizes of two levels.
    static constexpr int64_t kBaseBlock = 64;  // 1/32 of the data's memory
    static constexpr int64_t kFactor = 16;

    struct Extent {
        double min;
        double max;
        // False when the range holds no finite value.
        bool isValid() const { return min <= max; }
    };

    explicit MinMaxSummary(std::shared_ptr<const std::vector<double>> values);

    const std::shared_ptr<const std::vector<double>>& values() const { return m_values; }
    int64_t size() const { return m_size; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }

    // Extent of the values with index in [begin, end), clamped to the data.
    Extent extent(int64_t begin, int64_t end) const;
    // Extent of all values, in O(1).
    Extent whole() const { return m_whole; }

    static Extent emptyExtent();

private:
    struct Level {
        int64_t blockSize;
        std::vector<double> mins;
        std::vector<double> maxs;
    };

    void scanRaw(int64_t begin, int64_t end, Extent& e) const;
    static void scanLevel(const Level& level, int64_t first, int64_t last, Extent& e);

    std::shared_ptr<const std::vector<double>> m_values;
    int64_t m_size = 0;
    std::vector<Level> m_levels;  // level k: full blocks of kBaseBlock * kFactor^k values
    Extent m_whole;
};
