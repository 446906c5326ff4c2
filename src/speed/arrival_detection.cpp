#include "speed/arrival_detection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace {

// Durations in frames at `rate`, never below `least`.
std::int64_t frames_of(double seconds, int rate, std::int64_t least = 1) {
    return std::max<std::int64_t>(least, std::int64_t(seconds * rate));
}

// A clap's band lies above 1 kHz; DC, hum and its first harmonics, rumble lie
// below this, and a fourth-order high-pass takes them out.
constexpr double kHighPassHz = 400.0;
// Runs of exact zeros at least this long are digital silence, not a quiet room.
constexpr double kDeadRunSeconds = 0.0005;
// A clap must stand this far above the noise before it.
constexpr double kClearAboveNoise = 10.0;
// The region where the noise is measured: before the clap's peak, well clear
// of its onset.
constexpr double kRestBefore = 0.2, kRestGap = 0.02, kRestAfter = 0.3;
// An event this loud, against the loudest, before it: the direct sound.
constexpr double kAsLoud = 0.5;
// The onset is looked for this far before the first loud sample.
constexpr double kOnsetReach = 0.01;
// Openings alike to this normalised correlation are aligned by correlation.
constexpr double kSameShape = 0.9;
// The later arrival needs this much recording after it to be measured whole.
constexpr double kTailNeeded = 0.005;
// A clap whose first arrival is this close to the start may have begun before
// it: the change point needs the rest before the onset.
constexpr double kLeadNeeded = 0.001;
// A single arrival this close to the end may have its twin after the end.
constexpr double kLongestDelay = 0.04;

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

// One channel, high-passed over the frames [lo, lo + y.size()), with its
// stretches of digital silence.
struct Channel {
    std::int64_t lo = 0;
    std::vector<float> y;                                     // 0 where the input is dead
    std::vector<std::pair<std::int64_t, std::int64_t>> live;  // [begin, end) runs
    // Frame i of the filtered channel, 0 outside the filtered frames.
    float operator[](std::int64_t i) const {
        return i >= lo && i < lo + std::int64_t(y.size()) ? y[std::size_t(i - lo)] : 0.0f;
    }
};

// Filters frames [lo, hi) of the channel; y keeps every frame's place.
Channel filter_channel(const float* s, std::ptrdiff_t stride, int rate, std::int64_t lo,
                       std::int64_t hi) {
    Channel ch;
    ch.lo = lo;
    ch.y.assign(std::size_t(hi - lo), 0.0f);
    // Live runs: everything but runs of exact zeros of kDeadRunSeconds or more.
    const std::int64_t dead = frames_of(kDeadRunSeconds, rate, 8);
    std::int64_t begin = lo, zeros = 0;
    for (std::int64_t i = lo; i < hi; ++i) {
        if (s[i * stride] == 0.0f) {
            ++zeros;
            continue;
        }
        if (zeros >= dead) {
            if (i - zeros > begin) ch.live.emplace_back(begin, i - zeros);
            begin = i;
        }
        zeros = 0;
    }
    const std::int64_t end = zeros >= dead ? hi - zeros : hi;
    if (end > begin) ch.live.emplace_back(begin, end);

    const std::array<Biquad, 2> hp = high_pass(kHighPassHz, rate);
    const std::int64_t lead = frames_of(0.003, rate, 4);
    for (const auto& [b, e] : ch.live) {
        // Each live run is led in by its own opening turned upside down about
        // its first value, so that the filter starts as if the level and slope
        // there (an offset after digital silence, hum) had always been there.
        const std::int64_t m = std::min(e - b - 1, lead);
        const double first = s[b * stride];
        auto input = [&](std::int64_t i) {
            return i >= b ? double(s[i * stride]) : 2.0 * first - double(s[(2 * b - i) * stride]);
        };
        const double u = input(b - m);
        double z[2][2] = {{-hp[0].b0 * u, hp[0].b2 * u}, {0.0, 0.0}};
        for (std::int64_t i = b - m; i < e; ++i) {
            double x = input(i);
            for (int k = 0; k < 2; ++k) {
                const Biquad& f = hp[std::size_t(k)];
                const double y = f.b0 * x + z[k][0];
                z[k][0] = f.b1 * x - f.a1 * y + z[k][1];
                z[k][1] = f.b2 * x - f.a2 * y;
                x = y;
            }
            if (i >= b) ch.y[std::size_t(i - lo)] = float(x);
        }
    }
    return ch;
}

// Robust standard deviation of the live filtered samples in [from, to), and
// how many there were. A median of zero (quiet quantised noise) falls back to
// the root mean square.
std::pair<double, std::int64_t> noise_in(const Channel& ch, std::int64_t from, std::int64_t to) {
    std::int64_t n = 0;
    for (const auto& [b, e] : ch.live)
        n += std::max<std::int64_t>(0, std::min(e, to) - std::max(b, from));
    if (n == 0) return {0.0, 0};
    const std::int64_t step = std::max<std::int64_t>(1, n / 65536);
    std::vector<float> v;
    v.reserve(std::size_t(n / step + 1));
    double squares = 0.0;
    std::int64_t k = 0;
    for (const auto& [b, e] : ch.live)
        for (std::int64_t i = std::max(b, from); i < std::min(e, to); ++i, ++k)
            if (k % step == 0) {
                const float a = std::abs(ch[i]);
                v.push_back(a);
                squares += double(a) * a;
            }
    auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    const double sigma = 1.4826 * double(*mid);
    return {sigma > 0.0 ? sigma : std::sqrt(squares / double(v.size())), n};
}

struct Found {
    ChannelOnset onset;
    Channel channel;
};

// The onset as the change point of the filtered signal (Akaike's criterion
// for two stretches of different variance) over [w0, w1).
std::int64_t change_point(const Channel& y, std::int64_t w0, std::int64_t w1, double floor) {
    const std::int64_t n = w1 - w0;
    if (n < 6) return w1 - 1;
    std::vector<double> s1(std::size_t(n + 1), 0.0), s2(std::size_t(n + 1), 0.0);
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = y[w0 + i];
        s1[std::size_t(i + 1)] = s1[std::size_t(i)] + v;
        s2[std::size_t(i + 1)] = s2[std::size_t(i)] + v * v;
    }
    auto variance = [&](std::int64_t a, std::int64_t b) {
        const double m = double(b - a);
        const double mean = (s1[std::size_t(b)] - s1[std::size_t(a)]) / m;
        return std::max(0.0, (s2[std::size_t(b)] - s2[std::size_t(a)]) / m - mean * mean) + floor;
    };
    std::int64_t best_k = n - 1;
    double best = INFINITY;
    for (std::int64_t k = 2; k <= n - 2; ++k) {
        const double aic =
            double(k) * std::log(variance(0, k)) + double(n - k) * std::log(variance(k, n));
        if (aic < best) {
            best = aic;
            best_k = k;
        }
    }
    return w0 + best_k;
}

// The loudest live filtered sample: its place and size.
std::pair<std::int64_t, double> loudest(const Channel& ch) {
    std::int64_t p = 0;
    double peak = 0.0;
    for (const auto& [b, e] : ch.live)
        for (std::int64_t i = b; i < e; ++i)
            if (std::abs(ch[i]) > peak) {
                peak = std::abs(ch[i]);
                p = i;
            }
    return {p, peak};
}

// The clap's onset, looked for in frames [lo, hi). `whole` is set when the
// stretch holds too little rest before the clap to measure the noise there
// and more recording lies outside it.
std::optional<Found> analyse_range(const float* s, std::int64_t count, std::ptrdiff_t stride,
                                   int rate, std::int64_t lo, std::int64_t hi, bool& whole) {
    Found f;
    f.channel = filter_channel(s, stride, rate, lo, hi);
    const Channel& y = f.channel;
    const auto [p, peak] = loudest(f.channel);
    if (!(peak > 1e-7)) return std::nullopt;

    // The noise where the signal rests before the clap; after it when there is
    // too little before: a clap at the very start, or one out of digital
    // silence, whose own opening would be most of what is live there.
    const std::int64_t enough = frames_of(0.005, rate, 64);
    const std::int64_t rest_from = std::max(lo, p - frames_of(kRestBefore, rate));
    const std::int64_t rest_to = p - frames_of(kRestGap, rate);
    auto [sigma, n] = noise_in(f.channel, rest_from, rest_to);
    if (2 * n < rest_to - rest_from) n = 0;
    if (n < enough) {
        if (lo > 0 || hi < count) {
            whole = true;
            return std::nullopt;
        }
        std::tie(sigma, n) = noise_in(f.channel, p + frames_of(kRestAfter, rate), count);
    }
    if (peak < kClearAboveNoise * sigma) return std::nullopt;

    // The first loud sample, then the change point before it. The loudest
    // sample is most often in the clap's first milliseconds. Clipping flattens
    // the direct sound and its reflections to one level, and the loudest can
    // then be a reflection tens of milliseconds later: the direct sound is the
    // first event about as loud within the rest before the peak. When the clap
    // is still loud where the search starts, its loud stretch is followed back
    // to where it began.
    const double threshold = std::max(6.0 * sigma, 0.1 * peak);
    const std::int64_t reach = frames_of(kOnsetReach, rate);
    auto loud_in = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t i = from; i < to; ++i)
            if (std::abs(y[i]) > threshold) return true;
        return false;
    };
    std::int64_t crossing = std::max(lo, rest_to);
    for (std::int64_t i = rest_from; i < crossing; ++i)
        if (std::abs(y[i]) > std::max(kAsLoud * peak, threshold)) {
            crossing = i;
            break;
        }
    while (crossing > lo && loud_in(std::max(lo, crossing - reach), crossing))
        crossing = std::max(lo, crossing - reach);
    while (crossing < p && std::abs(y[crossing]) <= threshold) ++crossing;
    const std::int64_t w0 = std::max<std::int64_t>(lo, crossing - reach);
    const std::int64_t w1 = std::min(hi, crossing + frames_of(0.0002, rate, 2) + 1);
    const double floor = 1e-6 * sigma * sigma + 1e-14 * peak * peak + 1e-30;
    f.onset = {change_point(y, w0, w1, floor), peak, sigma};
    return f;
}

std::optional<Found> analyse_channel(const float* s, std::int64_t count, std::ptrdiff_t stride,
                                     int rate) {
    if (count < 2 || rate <= 0) return std::nullopt;
    // Above 48 kHz the loudest event is looked for on a copy averaged down to
    // about 48 kHz, and only the stretch around it is filtered at full rate.
    std::int64_t lo = 0, hi = count;
    const int d = std::max(1, rate / 48000);
    if (d > 1 && count / d >= 2) {
        std::vector<float> thin(std::size_t(count / d));
        for (std::size_t k = 0; k < thin.size(); ++k) {
            double sum = 0.0;
            for (int j = 0; j < d; ++j) sum += s[(std::int64_t(k) * d + j) * stride];
            thin[k] = float(sum / d);
        }
        const std::int64_t n = std::int64_t(thin.size());
        const auto [pc, peak] = loudest(filter_channel(thin.data(), 1, rate / d, 0, n));
        if (!(peak > 1e-7)) return std::nullopt;
        const std::int64_t p = pc * d;
        lo = std::max<std::int64_t>(0, p - frames_of(kRestBefore + kRestGap, rate));
        hi = std::min(count, p + frames_of(kRestGap, rate));
    }
    bool whole = false;
    std::optional<Found> f = analyse_range(s, count, stride, rate, lo, hi, whole);
    if (whole) f = analyse_range(s, count, stride, rate, 0, count, whole);
    return f;
}

// `y` over [from, to) through `poles` one-pole low-passes at `hz` (none at 0):
// how a microphone further away, or turned away, hears the same sound. The
// filters are causal, so they leave where a sound starts where it was.
std::vector<float> dulled(const Channel& y, std::int64_t from, std::int64_t to, double hz,
                          int poles, int rate) {
    std::vector<float> out(std::size_t(to - from));
    for (std::int64_t i = from; i < to; ++i) out[std::size_t(i - from)] = y[i];
    if (hz <= 0.0) return out;
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate);
    for (int p = 0; p < poles; ++p) {
        double state = 0.0;
        for (float& v : out) v = float(state += a * (double(v) - state));
    }
    return out;
}

struct Alignment {
    std::int64_t lag = 0;  // frames from channel a's opening to channel b's
    double likeness = -1.0;
};

// The lag that best aligns the opening of `b` on that of `a` (within `reach`
// of `guess`), allowing either channel to be the duller one.
Alignment align(const Channel& a, const Channel& b, std::int64_t count, std::int64_t onset_a,
                std::int64_t guess, int rate) {
    const std::int64_t reach = frames_of(0.0006, rate, 3);
    const std::int64_t step = std::max(1, rate / 48000);
    const std::int64_t w0 = std::max<std::int64_t>(0, onset_a - frames_of(0.00025, rate, 2));
    const std::int64_t w1 = std::min(count, onset_a + frames_of(0.0015, rate, 8));
    const std::int64_t lo = std::max(guess - reach, -w0), hi = std::min(guess + reach, count - w1);
    Alignment best;
    if (w1 - w0 < 8 || lo > hi) return best;
    // The filters settle on the 2 ms before the window.
    const std::int64_t settle = frames_of(0.002, rate);
    const double cutoffs[] = {0.0, 8000.0, 5000.0, 3500.0, 2500.0, 1800.0, 1200.0};
    for (const double hz : cutoffs)
        for (int poles = 1; poles <= (hz > 0.0 ? 2 : 1); ++poles)
            for (int dull_b = 0; dull_b < (hz > 0.0 ? 2 : 1); ++dull_b) {
                const std::int64_t from =
                    std::max<std::int64_t>(0, w0 + (dull_b ? lo : 0) - settle);
                const std::int64_t to = w1 + (dull_b ? hi : 0);
                const std::vector<float> d = dulled(dull_b ? b : a, from, to, hz, poles, rate);
                auto likeness = [&](std::int64_t lag) {
                    double ab = 0.0, aa = 0.0, bb = 0.0;
                    for (std::int64_t i = w0; i < w1; ++i) {
                        const double x = dull_b ? a[i] : d[std::size_t(i - from)];
                        const double v = dull_b ? d[std::size_t(i + lag - from)] : b[i + lag];
                        ab += x * v;
                        aa += x * x;
                        bb += v * v;
                    }
                    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
                };
                // Every `step` lags, then each lag around the best of them.
                Alignment here;
                for (std::int64_t lag = lo; lag <= hi; lag += step)
                    if (const double r = likeness(lag); r > here.likeness) here = {lag, r};
                const std::int64_t centre = here.lag;
                for (std::int64_t lag = std::max(lo, centre - step + 1);
                     lag <= std::min(hi, centre + step - 1); ++lag)
                    if (const double r = likeness(lag); r > here.likeness) here = {lag, r};
                if (here.likeness > best.likeness) best = here;
            }
    return best;
}

}  // namespace

std::optional<ChannelOnset> find_onset(const float* samples, std::int64_t count,
                                       std::ptrdiff_t stride, int rate) {
    std::optional<Found> f = analyse_channel(samples, count, stride, rate);
    if (!f) return std::nullopt;
    return f->onset;
}

ArrivalReport find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                            int rate) {
    ArrivalReport r;
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    if (start_rec < 0 || start_rec >= frames || rate <= 0) return r;
    const std::int64_t count = frames - start_rec;
    const float* base = interleaved.data() + start_rec * 2;
    std::optional<Found> ch[2] = {analyse_channel(base, count, 2, rate),
                                  analyse_channel(base + 1, count, 2, rate)};
    if (!ch[0] && !ch[1]) return r;
    if (!ch[0] || !ch[1]) {
        const std::int64_t onset = (ch[0] ? ch[0] : ch[1])->onset.onset;
        r.status = onset > count - frames_of(kLongestDelay, rate) ? ArrivalStatus::second_cut
                                                                  : ArrivalStatus::one_arrival;
        return r;
    }

    // The clearer channel anchors; the other's opening is aligned on it by
    // correlation when both have the same shape (no clipping, no dulling).
    const int a =
        ch[0]->onset.peak * ch[1]->onset.noise >= ch[1]->onset.peak * ch[0]->onset.noise ? 0 : 1;
    const int b = 1 - a;
    std::int64_t onset[2] = {ch[0]->onset.onset, ch[1]->onset.onset};
    const Alignment al =
        align(ch[a]->channel, ch[b]->channel, count, onset[a], onset[b] - onset[a], rate);
    if (al.likeness >= kSameShape) onset[b] = onset[a] + al.lag;

    r.arrivals.channel[0] = onset[0];
    r.arrivals.channel[1] = onset[1];
    r.has_arrivals = true;
    if (r.arrivals.last() > count - frames_of(kTailNeeded, rate))
        r.status = ArrivalStatus::second_cut;
    else if (r.arrivals.first() < frames_of(kLeadNeeded, rate))
        r.status = ArrivalStatus::first_cut;
    else if (onset[0] == onset[1])
        r.status = ArrivalStatus::simultaneous;
    else
        r.status = ArrivalStatus::found;
    return r;
}
