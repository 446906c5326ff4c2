#include "analysis/signal_conditioning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

double largest_magnitude(const std::vector<double>& x) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::abs(v));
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

    r.peak = largest_magnitude(samples);

    // Scaling and the sum for the mean share one pass. The sum runs in blocks
    // so that its rounding error stays small on long signals.
    const bool scale = r.peak > 0.0;
    double total = 0.0;
    constexpr std::size_t kBlock = 4096;
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t stop = std::min(n, start + kBlock);
        double block = 0.0;
        for (std::size_t i = start; i < stop; ++i) {
            if (scale) samples[i] /= r.peak;
            block += samples[i];
        }
        total += block;
    }
    r.mean = total / static_cast<double>(n);

    double largest = scale ? 1.0 : 0.0;  // x / peak is exactly 1 at the peak
    if (std::abs(r.mean) > 0.001) {
        r.mean_removed = true;
        largest = 0.0;
        for (double& v : samples) {
            v -= r.mean;
            largest = std::max(largest, std::abs(v));
        }
    }
    r.vertical_range = vertical_range_for(largest);
    return r;
}
