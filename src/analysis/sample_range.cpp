#include "analysis/sample_range.h"

#include <algorithm>
#include <cmath>

namespace {

// Largest double below 2^63, so that the cast to int64_t is defined.
constexpr double kIndexLimit = 9223372036854774784.0;

// A double already holding a whole number, held within the int64_t range.
std::int64_t saturating_index(double whole) {
    if (std::isnan(whole)) return 0;
    return static_cast<std::int64_t>(std::clamp(whole, -kIndexLimit, kIndexLimit));
}

}  // namespace

std::int64_t sample_index_at(double t, double samplerate) {
    return saturating_index(std::trunc(t * samplerate));
}

double time_of_sample(std::int64_t i, double samplerate) {
    return static_cast<double>(i) / samplerate;
}

SampleRange playback_sample_range(double t0, double t1, std::int64_t n, double samplerate) {
    n = std::max<std::int64_t>(n, 0);
    SampleRange r;
    r.first = std::clamp<std::int64_t>(sample_index_at(t0, samplerate), 0, n);
    r.end = std::clamp<std::int64_t>(sample_index_at(t1, samplerate), 0, n);
    if (r.end < r.first) r.end = r.first;
    return r;
}

SampleRange visible_sample_run(double a, double b, std::int64_t n, double samplerate) {
    if (n <= 0 || !(samplerate > 0) || std::isnan(a) || std::isnan(b) || a > b) return {};
    const double last = static_cast<double>(n - 1);
    // Start from the rounded products, then step to the exact boundary as the
    // times j / fs themselves compare, so that a limit lying on a sample keeps it.
    const double lo = std::ceil(a * samplerate);
    const double hi = std::floor(b * samplerate);
    std::int64_t first = saturating_index(std::clamp(lo, 0.0, last));
    std::int64_t lastj = saturating_index(std::clamp(hi, 0.0, last));
    while (first < n && time_of_sample(first, samplerate) < a) ++first;
    while (first > 0 && time_of_sample(first - 1, samplerate) >= a) --first;
    while (lastj >= 0 && time_of_sample(lastj, samplerate) > b) --lastj;
    while (lastj + 1 < n && time_of_sample(lastj + 1, samplerate) <= b) ++lastj;
    if (first > lastj) return {};
    return {first, lastj + 1};
}
