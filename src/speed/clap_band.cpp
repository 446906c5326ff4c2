#include "speed/clap_band.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The band kept: up to 20 kHz, at a rate of at least 40 kHz.
constexpr double kBandTop = 20000.0;
constexpr double kLowestRate = 40000.0;
// DC, mains hum and its first harmonics, rumble and the lower half of a voice
// lie below this; a clap's band above it.
constexpr double kHighPassHz = 500.0;
// Runs of one value at least this long are digital silence, not a quiet room.
constexpr double kDeadRunSeconds = 0.0005;

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Taps h[1], h[3], ... of a half-band low-pass (Kaiser window, 70 dB) that
// halves `rate` and keeps the band up to 20 kHz free of aliases; h[0] is 1/2
// and the even taps are 0.
std::vector<double> half_band_odd_taps(double rate) {
    const double pass = std::min(kBandTop, 0.42 * rate / 2.0);
    const double width = 2.0 * (rate / 4.0 - pass) / rate;  // of the transition, cycles/sample
    const double beta = 0.1102 * (70.0 - 8.7);
    int half = int(std::ceil((70.0 - 8.0) / (2.285 * 2.0 * std::numbers::pi * width) / 2.0));
    half |= 1;  // odd: the last tap is one that is not zero
    std::vector<double> taps;
    for (int k = 1; k <= half; k += 2) {
        const double r = double(k) / (half + 1);
        const double w = bessel_i0(beta * std::sqrt(1.0 - r * r)) / bessel_i0(beta);
        const double x = std::numbers::pi * k / 2.0;
        taps.push_back(0.5 * std::sin(x) / x * w);
    }
    return taps;
}

// Every other sample of `x` low-passed; the ends are held.
std::vector<float> halve(const std::vector<float>& x, double rate) {
    const std::vector<double> taps = half_band_odd_taps(rate);
    const auto n = std::int64_t(x.size());
    const auto reach = std::int64_t(2 * taps.size() - 1);
    std::vector<float> out(std::size_t((n + 1) / 2));
    for (std::int64_t j = 0; j < std::int64_t(out.size()); ++j) {
        const std::int64_t c = 2 * j;
        double sum = 0.5 * x[std::size_t(c)];
        if (c - reach >= 0 && c + reach < n) {
            for (std::size_t t = 0; t < taps.size(); ++t) {
                const std::int64_t k = 2 * std::int64_t(t) + 1;
                sum += taps[t] * (double(x[std::size_t(c - k)]) + x[std::size_t(c + k)]);
            }
        } else {
            for (std::size_t t = 0; t < taps.size(); ++t) {
                const std::int64_t k = 2 * std::int64_t(t) + 1;
                sum += taps[t] * (double(x[std::size_t(std::max<std::int64_t>(0, c - k))]) +
                                  x[std::size_t(std::min(n - 1, c + k))]);
            }
        }
        out[std::size_t(j)] = float(sum);
    }
    return out;
}

struct Biquad {
    double b0, b1, b2, a1, a2;
};

// Fourth-order Butterworth high-pass as two sections (bilinear transform).
std::array<Biquad, 2> high_pass(double cutoff, double rate) {
    const double w = 2.0 * std::numbers::pi * std::min(cutoff, 0.45 * rate) / rate;
    const double c = std::cos(w);
    std::array<Biquad, 2> sections{};
    const double q[2] = {0.54119610014619698, 1.3065629648763766};
    for (int k = 0; k < 2; ++k) {
        const double alpha = std::sin(w) / (2.0 * q[k]);
        const double a0 = 1.0 + alpha;
        sections[std::size_t(k)] = {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0,
                                    -2.0 * c / a0, (1.0 - alpha) / a0};
    }
    return sections;
}

// A frame that repeats the one before it exactly, near zero: silence. (A
// clipped clap repeats full scale, which is sound.)
bool is_silence(float v, float before) { return v == before && std::abs(v) < 0.25f; }

std::int64_t dead_run_length(double rate) {
    return std::max<std::int64_t>(8, std::int64_t(kDeadRunSeconds * rate));
}

}  // namespace

bool ClapBand::is_live(std::int64_t i) const {
    const auto it = std::upper_bound(live.begin(), live.end(), i,
                                     [](std::int64_t v, const auto& run) { return v < run.first; });
    return it != live.begin() && i < std::prev(it)->second;
}

ClapBand clap_band(const float* s, std::int64_t count, std::ptrdiff_t stride, int rate) {
    ClapBand band;
    band.rate = rate;
    std::vector<float> x(std::size_t(std::max<std::int64_t>(0, count)));
    for (std::int64_t i = 0; i < count; ++i) x[std::size_t(i)] = s[i * stride];
    while (band.rate / 2.0 >= kLowestRate && x.size() >= 2) {
        x = halve(x, band.rate);
        band.rate /= 2.0;
        band.factor *= 2;
    }
    const auto n = std::int64_t(x.size());

    // Live runs: everything but digital silence, runs of one exact value
    // near zero (less the channel's mean, silence is not zero).
    const std::int64_t dead = dead_run_length(band.rate);
    std::int64_t begin = 0, repeats = 0;
    for (std::int64_t i = 1; i < n; ++i) {
        if (is_silence(x[std::size_t(i)], x[std::size_t(i - 1)])) {
            ++repeats;
            continue;
        }
        // The run is the repeated frame and its repeats.
        if (repeats + 1 >= dead) {
            if (i - repeats - 1 > begin) band.live.emplace_back(begin, i - repeats - 1);
            begin = i;
        }
        repeats = 0;
    }
    const std::int64_t end = repeats + 1 >= dead ? n - repeats - 1 : n;
    if (end > begin) band.live.emplace_back(begin, end);

    band.y.assign(std::size_t(n), 0.0f);
    const std::array<Biquad, 2> hp = high_pass(kHighPassHz, band.rate);
    const std::int64_t lead = std::max<std::int64_t>(4, std::int64_t(0.003 * band.rate));
    for (const auto& [b, e] : band.live) {
        // Each live run is led in by its own opening turned upside down about
        // its first value, so that the filter starts as if the level and slope
        // there (an offset after digital silence, hum) had always been there.
        const std::int64_t m = std::min(e - b - 1, lead);
        const double first = x[std::size_t(b)];
        auto input = [&](std::int64_t i) {
            return i >= b ? double(x[std::size_t(i)])
                          : 2.0 * first - double(x[std::size_t(2 * b - i)]);
        };
        const double u = input(b - m);
        double z[2][2] = {{-hp[0].b0 * u, hp[0].b2 * u}, {0.0, 0.0}};
        for (std::int64_t i = b - m; i < e; ++i) {
            double v = input(i);
            for (int k = 0; k < 2; ++k) {
                const Biquad& f = hp[std::size_t(k)];
                const double out = f.b0 * v + z[k][0];
                z[k][0] = f.b1 * v - f.a1 * out + z[k][1];
                z[k][1] = f.b2 * v - f.a2 * out;
                v = out;
            }
            if (i >= b) band.y[std::size_t(i)] = float(v);
        }
    }
    return band;
}

std::int64_t after_digital_silence(const float* s, std::int64_t count, std::ptrdiff_t stride,
                                   int rate, std::int64_t frame, std::int64_t reach) {
    const std::int64_t dead = dead_run_length(rate);
    for (std::int64_t i = std::min(count - 1, frame + reach);
         i >= std::max<std::int64_t>(1, frame - reach); --i) {
        if (is_silence(s[i * stride], s[(i - 1) * stride])) continue;
        std::int64_t repeats = 0;
        while (repeats + 1 < dead && i - 2 - repeats >= 0 &&
               is_silence(s[(i - 1 - repeats) * stride], s[(i - 2 - repeats) * stride]))
            ++repeats;
        if (repeats + 1 >= dead) return i;
    }
    return frame;
}
