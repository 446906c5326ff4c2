#include "support/clap_recordings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include "support/server_resampler.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Long enough for a clap, its echoes and a second one; a clap cut by the end
// comes at the end of a whole acquisition's 2 s.
constexpr double kKeptSeconds = 1.0, kAcquisitionSeconds = 2.0;
constexpr double kLatency = 0.0348;   // frames dropped before the kept ones

// y += a (x - y): a one-pole low-pass at `hz`.
struct LowPass {
    double a = 1.0, y = 0.0;
    LowPass(double hz, int rate) : a(1.0 - std::exp(-2.0 * kPi * hz / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// A burst of noise in `low` to `high` Hz that rises in `rise` s and dies away
// with the time constant `decay` s, its first frame already non-zero, its
// opening frames of one sign (a push of air). Peak 1.
std::vector<double> burst(int rate, std::mt19937& gen, double low, double high, double rise,
                          double decay) {
    std::normal_distribution<double> n(0.0, 1.0);
    const std::size_t length = std::size_t(rate * std::max(0.06, 12 * decay));
    std::vector<double> s(length);
    LowPass rumble(low, rate), lp1(high, rate), lp2(high, rate);
    double peak = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = n(gen);
        const double band = lp2(lp1(x - rumble(x)));
        const double k = double(i);
        s[i] = band * std::min(1.0, (k + 1.0) / (rise * rate)) * std::exp(-k / (decay * rate));
        peak = std::max(peak, std::abs(s[i]));
    }
    for (double& v : s) v /= peak;
    if (s[0] < 0)
        for (double& v : s) v = -v;
    return s;
}

// The clap as it leaves the hands: 0.7 to 5 kHz, rising in 0.25 ms, gone in
// about 4 ms.
std::vector<double> clap_source(int rate, std::mt19937& gen) {
    return burst(rate, gen, 700.0, 5000.0, 0.00025, 0.004);
}

// A knock on a microphone's stand or cable: a dull thump.
std::vector<double> knock_source(int rate, std::mt19937& gen) {
    return burst(rate, gen, 200.0, 2500.0, 0.00015, 0.008);
}

// A pupil saying "attention, on y va" for `seconds`: five voiced syllables,
// a harmonic series on a gliding pitch shaped by two vowels' formants, each
// syllable rising over 30 to 50 ms and falling away. Peak about 1.
std::vector<double> voice(int rate, double seconds, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::size_t length = std::size_t(seconds * rate);
    std::vector<double> v(length, 0.0);
    struct Vowel {
        double f1, f2, f3;
    };
    const Vowel vowels[] = {{750, 1200, 2600},
                            {400, 2000, 2700},
                            {450, 900, 2500},
                            {300, 2300, 3000},
                            {700, 1300, 2500}};
    const int syllables = 5;
    const double each = seconds / syllables;
    for (int s = 0; s < syllables; ++s) {
        const Vowel& w = vowels[s % 5];
        const double f0 = 140.0 + 60.0 * u(gen);
        const double attack = 0.03 + 0.02 * u(gen), release = 0.04;
        const double on = each * (0.8 + 0.15 * u(gen));
        const std::size_t from = std::size_t(s * each * rate);
        std::array<double, 40> phase{};
        for (double& p : phase) p = 2 * kPi * u(gen);
        for (std::size_t i = 0; i < std::size_t(on * rate) && from + i < length; ++i) {
            const double t = double(i) / rate;
            const double env = std::min({1.0, t / attack, std::max(0.0, (on - t) / release)});
            const double env_shaped = env * env * (3 - 2 * env);  // smooth
            const double pitch = f0 * (1.0 - 0.1 * t / on);
            double x = 0.0;
            for (std::size_t h = 1; h <= phase.size(); ++h) {
                const double f = pitch * double(h);
                if (f > 0.45 * rate) break;
                auto peak = [f](double fc, double bw) {
                    return 1.0 / (1.0 + ((f - fc) / bw) * ((f - fc) / bw));
                };
                const double a = peak(w.f1, 90) + 0.6 * peak(w.f2, 110) + 0.3 * peak(w.f3, 150);
                x += a / double(h) * std::sin(2 * kPi * f * t + phase[h - 1]);
            }
            v[from + i] += 0.35 * env_shaped * x;
        }
    }
    return v;
}

// What one microphone hears of a sound: the direct sound and a reflection off
// the nearest surface; in a room two more reflections and a diffuse tail; in
// a hall a long, loud tail; by a wall an echo nearly as loud as the sound.
// All of it the microphone's own.
std::vector<double> heard(const std::vector<double>& source, int rate, unsigned c, bool near,
                          std::mt19937& gen) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> n(0.0, 1.0);
    const bool room = c & kReverb, hall = c & kLongReverb;
    const double tail = hall ? 1.1 : room ? 0.45 : 0.02;
    const std::size_t length = source.size() + std::size_t(rate * tail);
    std::vector<double> h(length, 0.0);
    auto sign = [&] { return u(gen) < 0.5 ? -1.0 : 1.0; };
    auto add = [&](double seconds, double gain) {
        const std::size_t at = std::size_t(seconds * rate);
        for (std::size_t i = 0; i < source.size() && at + i < length; ++i)
            h[at + i] += gain * source[i];
    };
    add(0.0, 1.0);
    add(0.0068 + 0.003 * u(gen), 0.3 * sign());
    if (room || hall) {
        add(0.0031 + 0.002 * u(gen), 0.45 * sign());
        add(0.0105 + 0.004 * u(gen), 0.35 * sign());
    }
    if (c & kWallEcho) add(0.0022 + 0.0025 * u(gen), 0.8 * sign());
    if (room || hall) {
        // Diffuse tail: the clap's band, fading in from 5 ms, dying by 60 dB
        // in 0.5 s (a room) or 0.9 s (a hall, where the far microphone hears
        // more of it than of the direct sound's).
        const double level = hall ? (near ? 0.2 : 0.5) : 0.12;
        const double rt60 = hall ? 0.9 : 0.5;
        LowPass rumble(700.0, rate), lp(4000.0, rate);
        const std::size_t start = std::size_t(0.005 * rate);
        const double fade = 0.002 * rate, tau = rt60 / 6.9 * rate;
        for (std::size_t i = start; i < length; ++i) {
            const double x = n(gen);
            const double k = double(i - start);
            h[i] += level * lp(x - rumble(x)) * std::min(1.0, k / fade) * std::exp(-k / tau);
        }
    }
    return h;
}

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Adds gain × h to `out` from the position `at` in frames, which may fall
// between two frames: through a Kaiser-windowed sinc, as the air delays a
// sound by any time at all.
void add_at(std::vector<double>& out, const std::vector<double>& h, double at, double gain) {
    const auto first = std::int64_t(std::floor(at));
    const double mu = at - double(first);
    constexpr int kHalf = 16;
    std::array<double, 2 * kHalf> g{};
    double sum = 0.0;
    for (int j = -kHalf + 1; j <= kHalf; ++j) {
        const double x = double(j) - mu;
        const double r = x / (kHalf + 1);
        const double w = bessel_i0(8.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(8.0);
        const double s = std::abs(x) < 1e-12 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        g[std::size_t(j + kHalf - 1)] = s * w;
        sum += s * w;
    }
    const auto size = std::int64_t(out.size());
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (h[i] == 0.0) continue;
        for (int j = -kHalf + 1; j <= kHalf; ++j) {
            const std::int64_t k = first + std::int64_t(i) + j;
            if (k >= 0 && k < size)
                out[std::size_t(k)] += gain * h[i] * g[std::size_t(j + kHalf - 1)] / sum;
        }
    }
}

double quantised(double v) {
    v = std::clamp(v, -1.0, 1.0);
    return std::round(v * 32767.0) / 32767.0;
}

ClapRecording make_recording(unsigned conditions, int rate, int made_at, double delay_ms,
                             unsigned seed) {
    ClapRecording r;
    r.conditions = conditions;
    r.rate = rate;
    r.made_at = made_at;
    r.seed = seed;
    // The latency in whole frames of the rate it was made at, so that the
    // kept frames begin at the same moment at every rate.
    const std::int64_t latency_made = std::int64_t(kLatency * made_at);
    r.start_rec = std::int64_t(std::llround(double(latency_made) * rate / made_at));
    const double start_s = double(latency_made) / made_at;
    const double shift_s = start_s - double(r.start_rec) / rate;  // rounding at `rate`
    const double kept_s = (conditions & kCutByEnd) ? kAcquisitionSeconds : kKeptSeconds;
    r.kept = std::int64_t(kept_s * rate);
    r.delay_s = (conditions & kIdentical) ? 0.0 : delay_ms / 1000.0;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double first = 0.35 + 0.2 * u(gen);
    if (conditions & kLate) first = kept_s - 0.2 + 0.1 * u(gen);
    if (conditions & kVoice) first = 0.55 + 0.1 * u(gen);
    if (conditions & kCutByEnd) first = kept_s - 0.002 - std::abs(r.delay_s);
    if (conditions & kCutByStart) first = -0.0003;
    r.arrival_s[0] = (r.delay_s >= 0 ? first : first - r.delay_s) + shift_s;
    r.arrival_s[1] = r.arrival_s[0] + r.delay_s;
    r.delay = std::llround(r.delay_s * rate);
    for (int k = 0; k < 2; ++k) r.arrival[k] = std::llround(r.arrival_s[k] * rate);
    return r;
}

}  // namespace

const char* clap_condition_name(unsigned index) {
    static const char* const names[kClapConditionCount] = {
        "clipped",        "dc",           "zeros",        "dull",        "late",
        "reverb",         "hum",          "mostly-zeros", "cut-by-end",  "identical",
        "one-microphone", "cut-by-start", "click-before", "click-after", "voice",
        "double-clap",    "long-reverb",  "wall-echo",    "crosstalk",   "far-louder",
        "weak",           "not-the-same"};
    return index < kClapConditionCount ? names[index] : "?";
}

std::string clap_conditions_text(unsigned conditions) {
    std::string s;
    for (unsigned i = 0; i < kClapConditionCount; ++i)
        if (conditions & (1u << i)) {
            if (!s.empty()) s += '+';
            s += clap_condition_name(i);
        }
    return s.empty() ? "clean" : s;
}

ArrivalStatus ClapRecording::expected() const {
    if (conditions & kMostlyZeros) return ArrivalStatus::no_clap;
    if (conditions & kOneMicrophone) return ArrivalStatus::one_arrival;
    if (conditions & kNotTheSame) return ArrivalStatus::channels_disagree;
    if (conditions & kCutByEnd) return ArrivalStatus::second_cut;
    if (conditions & kCutByStart) return ArrivalStatus::first_cut;
    if (conditions & kIdentical) return ArrivalStatus::simultaneous;
    return ArrivalStatus::found;
}

std::string ClapRecording::name() const {
    char text[96];
    if (made_at != rate)
        std::snprintf(text, sizeof text, " %d Hz (made at %d) %+.4f ms", rate, made_at,
                      1000.0 * delay_s);
    else
        std::snprintf(text, sizeof text, " %d Hz %+.4f ms", rate, 1000.0 * delay_s);
    return clap_conditions_text(conditions) + text;
}

std::vector<ClapRecording> clap_recordings() {
    const unsigned measured[] = {
        0,
        kClipped,
        kDcOffset,
        kLeadingZeros,
        kClipped | kDcOffset | kLeadingZeros,
        kDull,
        kClipped | kLate,
        kReverb | kHum,
        kDull | kReverb | kHum,
        kLeadingZeros | kDull | kHum,
        kClipped | kReverb | kDcOffset,
        kClipped | kDcOffset | kLeadingZeros | kDull | kLate | kReverb | kHum,
        kCutByEnd,
        kCutByEnd | kClipped | kHum,
        kIdentical,
        kIdentical | kClipped | kLeadingZeros,
        kOneMicrophone,
        kOneMicrophone | kHum | kDcOffset,
        kMostlyZeros,
        kMostlyZeros | kHum,
        kClickBefore,
        kClickAfter | kHum,
        kClickBefore | kClipped | kDcOffset | kLeadingZeros,
        kVoice,
        kVoice | kReverb | kHum,
        kDoubleClap,
        kDoubleClap | kClipped | kReverb,
        kLongReverb,
        kLongReverb | kHum | kDcOffset,
        kWallEcho,
        kWallEcho | kDull | kClipped,
        kCrosstalk,
        kCrosstalk | kFarLouder | kReverb,
        kFarLouder,
        kFarLouder | kDull | kHum,
        kWeak | kHum,
        kWeak | kReverb,
        kClickBefore | kVoice | kDoubleClap | kLongReverb | kCrosstalk | kHum,
        kNotTheSame,
        kNotTheSame | kHum | kReverb,
    };
    // Delays that fall between frames at every rate, 0.875 ms among them.
    const double delays_ms[] = {-2.9713, -1.2237, 0.6151, 2.9163, 5.4379,
                                7.7021,  10.0417, 0.875,  -0.4391};
    // Rates a card records at; then the speed screen's rates, which a sound
    // server makes from a card's 44.1 or 48 kHz.
    struct Rate {
        int rate, made_at[2];  // made at the first for even cases, the second for odd
    };
    const Rate rates[] = {{44100, {44100, 44100}},
                          {48000, {48000, 48000}},
                          {96000, {96000, 96000}},
                          {192000, {48000, 44100}},
                          {384000, {44100, 48000}}};
    std::vector<ClapRecording> set;
    unsigned seed = 1;
    for (std::size_t ri = 0; ri < std::size(rates); ++ri)
        for (std::size_t ci = 0; ci < std::size(measured); ++ci)
            set.push_back(make_recording(measured[ci], rates[ri].rate, rates[ri].made_at[ci % 2],
                                         delays_ms[(ci + 3 * ri) % std::size(delays_ms)], seed++));
    for (std::size_t ri = 0; ri < std::size(rates); ++ri)
        for (std::size_t ci = 0; ci < 2; ++ci)
            set.push_back(make_recording(ci ? kCutByStart | kClipped | kDcOffset : kCutByStart,
                                         rates[ri].rate, rates[ri].made_at[ci], 2.9163,
                                         seed++ + 1000));
    return set;
}

ClapRecording clap_recording(unsigned conditions, int rate) {
    for (const ClapRecording& r : clap_recordings())
        if (r.conditions == conditions && r.rate == rate) return r;
    return {};
}

std::vector<float> render_clap(const ClapRecording& r) {
    const int made = r.made_at;
    const double to_made = double(made) / r.rate;
    // Made a little longer than needed: the resampler gives whole frames.
    const auto total = std::int64_t(double(r.start_rec + r.kept) * to_made) + 64;
    const double kept_from_s = double(r.start_rec) / r.rate;  // where the kept frames begin
    std::mt19937 gen(r.seed * 7919u + 17u);
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const unsigned c = r.conditions;
    // The near microphone hears first (the left one on a tie).
    const int near = r.delay_s >= 0 ? 0 : 1;
    const std::vector<double> source = clap_source(made, gen);
    const std::vector<double> second = (c & kDoubleClap) ? clap_source(made, gen) : source;
    const double second_after = 0.28 + 0.02 * u(gen);
    auto at_made = [&](double kept_s) { return (kept_from_s + kept_s) * made; };

    std::array<std::vector<double>, 2> ch{std::vector<double>(std::size_t(total), 0.0),
                                          std::vector<double>(std::size_t(total), 0.0)};
    for (int k = 0; k < 2; ++k) {
        const bool is_near = k == near;
        if (c & kMostlyZeros) break;
        if (!is_near && (c & kOneMicrophone)) continue;
        if (!is_near && (c & kNotTheSame)) {
            // Unplugged from the clap's room, it records a knock of its own
            // a while later.
            add_at(ch[std::size_t(k)], heard(knock_source(made, gen), made, c, false, gen),
                   at_made(r.arrival_s[k] + 0.12 + 0.18 * u(gen)), 0.8);
            continue;
        }
        double gain = is_near ? 0.6 : 0.3 + 0.15 * u(gen);
        if (c & kFarLouder) gain = is_near ? 0.3 : 0.55 + 0.1 * u(gen);
        if (!is_near && (c & kLongReverb)) gain *= 0.35;
        if (c & kWeak) gain *= 0.06;
        if (is_near && (c & kClipped)) gain *= 4.0;
        if (!is_near && (c & kDull)) gain *= 0.5;
        for (int clap = 0; clap < ((c & kDoubleClap) ? 2 : 1); ++clap) {
            std::vector<double> h = heard(clap ? second : source, made, c, is_near, gen);
            if (!is_near && (c & kDull)) {
                LowPass a(2500.0, made), b(2500.0, made);
                for (double& v : h) v = b(a(v));
            }
            add_at(ch[std::size_t(k)], h, at_made(r.arrival_s[k] + (clap ? second_after : 0.0)),
                   clap ? 0.85 * gain : gain);
        }
    }
    if (c & kVoice) {
        // The pupil stands on the far microphone's side: the voice reaches
        // the two with another delay than the clap's.
        const double clap_s = std::min(r.arrival_s[0], r.arrival_s[1]);
        const double from = std::max(-kept_from_s + 0.01, clap_s - 0.75);
        const std::vector<double> v = voice(made, clap_s - 0.06 - from, gen);
        add_at(ch[std::size_t(near)], v, at_made(from), 0.12);
        add_at(ch[std::size_t(1 - near)], v, at_made(from - 0.0011), 0.09);
    }
    if (c & kCrosstalk) {
        const std::vector<double> left = ch[0];
        for (std::size_t i = 0; i < left.size(); ++i) {
            ch[0][i] += 0.01 * ch[1][i];
            ch[1][i] += 0.01 * left[i];
        }
    }

    // The room and the input: background noise, hum, offset, clicks.
    const double noise = (c & kMostlyZeros) ? 0.0003 : 0.002;
    const double mains = (r.seed % 2) ? 60.0 : 50.0;
    for (int k = 0; k < 2; ++k) {
        const bool is_near = k == near;
        LowPass rumble(80.0, made);
        const double phase = 2.0 * kPi * u(gen);
        for (std::int64_t i = 0; i < total; ++i) {
            double& v = ch[std::size_t(k)][std::size_t(i)];
            v += noise * n(gen);
            if (c & kHum) {
                const double t = double(i) / made;
                v += 0.02 * std::sin(2 * kPi * mains * t + phase) +
                     0.006 * std::sin(2 * kPi * 3 * mains * t + 2 * phase) +
                     0.003 * std::sin(2 * kPi * 5 * mains * t + 3 * phase) + 0.03 * rumble(n(gen));
            }
            if (!is_near && (c & kDcOffset)) v += 0.05;
        }
    }
    for (const unsigned click : {unsigned(kClickBefore), unsigned(kClickAfter)})
        if (c & click) {
            const double clap_s = std::min(r.arrival_s[0], r.arrival_s[1]);
            const auto at = std::int64_t(at_made(clap_s + (click == kClickBefore ? -0.25 : 0.15)));
            const int k = u(gen) < 0.5 ? 0 : 1;
            if (at >= 0 && at < total)
                ch[std::size_t(k)][std::size_t(at)] += u(gen) < 0.5 ? 0.9 : -0.9;
        }
    if (c & kIdentical) ch[1] = ch[0];

    // The card's 16 bits, then the server's rate, then the exact zeros that
    // some inputs deliver before their first real block.
    std::vector<float> out(std::size_t(total * 2));
    for (std::int64_t i = 0; i < total; ++i)
        for (int k = 0; k < 2; ++k)
            out[std::size_t(i * 2 + k)] = float(quantised(ch[std::size_t(k)][std::size_t(i)]));
    if (made != r.rate) {
        out = resample_like_a_server(out, 2, made, r.rate);
        // Every other one as a 16-bit file at the new rate, dithered as an
        // editor writes it: white noise up to the new rate's half.
        if (r.seed % 2) {
            std::minstd_rand dither(r.seed);
            const double scale = 1.0 / (32767.0 * double(dither.max()));
            for (float& v : out)
                v = float(quantised(double(v) + (double(dither()) - double(dither())) * scale));
        }
    }
    const std::int64_t frames = r.start_rec + r.kept;
    out.resize(std::size_t(frames * 2), 0.0f);
    std::int64_t zeros = 0;
    if (c & kLeadingZeros) zeros = std::int64_t(0.15 * r.rate);
    if (c & kMostlyZeros) zeros = frames * 6 / 10;
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(zeros * 2), 0.0f);
    return out;
}
