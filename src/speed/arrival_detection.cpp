#include "speed/arrival_detection.h"

#include <algorithm>
#include <cmath>

namespace {

struct Level {
    double centre = 0.0;  // median: the channel's resting value
    double sigma = 0.0;   // noise standard deviation, estimated robustly
    double peak = 0.0;    // largest distance from the centre
};

Level channel_level(const float* s, std::int64_t count, std::ptrdiff_t stride) {
    // A thinned copy is plenty for a median and keeps long recordings cheap.
    const std::int64_t step = std::max<std::int64_t>(1, count / 65536);
    std::vector<float> v;
    v.reserve(std::size_t(count / step + 1));
    for (std::int64_t i = 0; i < count; i += step) v.push_back(s[i * stride]);
    Level l;
    auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    l.centre = *mid;
    for (float& x : v) x = float(std::abs(x - l.centre));
    std::nth_element(v.begin(), mid, v.end());
    l.sigma = 1.4826 * double(*mid);
    for (std::int64_t i = 0; i < count; ++i)
        l.peak = std::max(l.peak, std::abs(double(s[i * stride]) - l.centre));
    return l;
}

// Each arrival must stand this far above the noise to count as a clap.
constexpr double kClearAboveNoise = 10.0;

}  // namespace

std::optional<std::int64_t> find_onset(const float* s, std::int64_t count, std::ptrdiff_t stride,
                                       int rate) {
    if (count < 2 || rate <= 0) return std::nullopt;
    const Level l = channel_level(s, count, stride);
    if (l.peak <= 0.0 || l.peak < kClearAboveNoise * l.sigma) return std::nullopt;
    auto level = [&](std::int64_t i) { return std::abs(double(s[i * stride]) - l.centre); };

    const double threshold = std::max(6.0 * l.sigma, 0.1 * l.peak);
    std::int64_t crossing = 0;
    while (crossing < count && level(crossing) <= threshold) ++crossing;

    // Back to where the rise leaves the noise: the last stretch of 0.1 ms whose
    // samples all stay within it, looked for up to 2 ms before the crossing.
    const double quiet = std::max(3.0 * l.sigma, 0.02 * l.peak);
    const std::int64_t window = std::max<std::int64_t>(2, rate / 10000);
    const std::int64_t earliest = std::max<std::int64_t>(0, crossing - rate / 500);
    std::int64_t onset = crossing;
    std::int64_t calm = 0;  // samples in a row within the noise, going back
    for (std::int64_t i = crossing - 1; i >= earliest; --i) {
        if (level(i) <= quiet) {
            if (++calm >= window) break;
        } else {
            calm = 0;
            onset = i;
        }
    }
    return onset;
}

std::optional<Arrivals> find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                                      int rate) {
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    if (start_rec < 0 || start_rec >= frames || rate <= 0) return std::nullopt;
    const std::int64_t count = frames - start_rec;
    const float* ch[2] = {interleaved.data() + start_rec * 2,
                          interleaved.data() + start_rec * 2 + 1};
    std::optional<std::int64_t> onset[2] = {find_onset(ch[0], count, 2, rate),
                                            find_onset(ch[1], count, 2, rate)};
    if (!onset[0] || !onset[1]) return std::nullopt;

    // The earlier channel's opening milliseconds against the other channel,
    // around the delay the onsets suggest.
    const int a = *onset[0] <= *onset[1] ? 0 : 1;
    const int b = 1 - a;
    const std::int64_t guess = *onset[b] - *onset[a];
    const std::int64_t before = std::max<std::int64_t>(2, rate / 2000);       // 0.5 ms
    const std::int64_t length = std::max<std::int64_t>(16, rate * 3 / 1000);  // 3 ms
    const std::int64_t reach = std::max<std::int64_t>(8, rate / 1000);        // ±1 ms
    const std::int64_t w0 = std::max<std::int64_t>(0, *onset[a] - before);
    const std::int64_t w1 = std::min(count, *onset[a] + length);

    std::int64_t best_lag = guess;
    double best = -1.0;
    for (std::int64_t lag = guess - reach; lag <= guess + reach; ++lag) {
        if (w0 + lag < 0 || w1 + lag > count) continue;
        double dot = 0.0, energy = 0.0;
        for (std::int64_t i = w0; i < w1; ++i) {
            const double x = ch[a][i * 2];
            const double y = ch[b][(i + lag) * 2];
            dot += x * y;
            energy += y * y;
        }
        if (energy <= 0.0) continue;
        const double score = dot / std::sqrt(energy);
        if (score > best) {
            best = score;
            best_lag = lag;
        }
    }
    Arrivals r;
    r.channel[a] = *onset[a];
    r.channel[b] = *onset[a] + best_lag;
    return r;
}
