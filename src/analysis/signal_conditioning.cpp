#include "analysis/signal_conditioning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/halves.h"

namespace {

// Blocks of the mean's sum; the two halves of a pass split between blocks.
constexpr std::size_t kBlock = 4096;

double largest_magnitude(const double* x, std::size_t begin, std::size_t end) {
    double m = 0.0;
    for (std::size_t i = begin; i < end; ++i) m = std::max(m, std::abs(x[i]));
    return m;
}

}  // namespace

double vertical_range_for(double largest_magnitude) {
    const double range = std::round(1.1 * largest_magnitude * 10.0) / 10.0;
    return range > 0.0 ? range : 1.1;
}

ConditioningResult condition_signal(std::vector<double>& samples, int samplerate) {
    ConditioningResult r;
    const std::size_t n = samples.size();
    r.duration = samplerate > 0 ? static_cast<double>(n) / samplerate : 0.0;
    if (n == 0) return r;

    // Each pass runs on both cores, each half keeping its own result.
    double* x = samples.data();
    double halves[2] = {0.0, 0.0};
    const auto half_of = [](std::size_t begin) { return begin == 0 ? 0 : 1; };
    in_two_halves(n, kBlock, [&](std::size_t begin, std::size_t end) {
        halves[half_of(begin)] = largest_magnitude(x, begin, end);
    });
    r.peak = std::max(halves[0], halves[1]);

    // Scaling and the sum for the mean share one pass. The sum runs in blocks
    // so that its rounding error stays small on long signals.
    const bool scale = r.peak > 0.0;
    const double peak = r.peak;
    halves[0] = halves[1] = 0.0;
    in_two_halves(n, kBlock, [&](std::size_t begin, std::size_t end) {
        double total = 0.0;
        for (std::size_t start = begin; start < end; start += kBlock) {
            const std::size_t stop = std::min(end, start + kBlock);
            double block = 0.0;
            for (std::size_t i = start; i < stop; ++i) {
                if (scale) x[i] /= peak;
                block += x[i];
            }
            total += block;
        }
        halves[half_of(begin)] = total;
    });
    r.mean = (halves[0] + halves[1]) / static_cast<double>(n);

    double largest = scale ? 1.0 : 0.0;  // x / peak is exactly 1 at the peak
    if (std::abs(r.mean) > 0.001) {
        r.mean_removed = true;
        const double mean = r.mean;
        halves[0] = halves[1] = 0.0;
        in_two_halves(n, kBlock, [&](std::size_t begin, std::size_t end) {
            double m = 0.0;
            for (std::size_t i = begin; i < end; ++i) {
                x[i] -= mean;
                m = std::max(m, std::abs(x[i]));
            }
            halves[half_of(begin)] = m;
        });
        largest = std::max(halves[0], halves[1]);
    }
    r.vertical_range = vertical_range_for(largest);
    return r;
}
