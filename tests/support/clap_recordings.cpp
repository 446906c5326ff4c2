#include "support/clap_recordings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// y += a (x - y): a one-pole low-pass at `hz`.
struct LowPass {
    double a = 1.0, y = 0.0;
    LowPass(double hz, int rate) : a(1.0 - std::exp(-2.0 * kPi * hz / rate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// The clap as it leaves the hands: a burst of noise in 0.7 to 5 kHz that rises
// in 0.25 ms and dies away in about 4 ms, its first frame already non-zero.
// Peak 1.
std::vector<double> clap_source(int rate, std::mt19937& gen) {
    std::normal_distribution<double> n(0.0, 1.0);
    const std::size_t length = std::size_t(rate * 0.06);
    std::vector<double> s(length);
    LowPass rumble(700.0, rate), lp1(5000.0, rate), lp2(5000.0, rate);
    const double rise = 0.00025 * rate, decay = 0.004 * rate;
    double peak = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = n(gen);
        const double band = lp2(lp1(x - rumble(x)));
        const double k = double(i);
        s[i] = band * std::min(1.0, (k + 1.0) / rise) * std::exp(-k / decay);
        peak = std::max(peak, std::abs(s[i]));
    }
    for (double& v : s) v /= peak;
    // A clap starts with a push of air: its opening frames have one sign.
    if (s[0] < 0)
        for (double& v : s) v = -v;
    return s;
}

// What one microphone hears of the clap: the direct sound, a reflection off
// the nearest surface, and with `room` two more reflections and a diffuse
// tail, all the microphone's own.
std::vector<double> heard(const std::vector<double>& source, int rate, bool room,
                          std::mt19937& gen) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> n(0.0, 1.0);
    const std::size_t length = source.size() + std::size_t(rate * (room ? 0.45 : 0.02));
    std::vector<double> h(length, 0.0);
    auto add = [&](double seconds, double gain) {
        const std::size_t at = std::size_t(seconds * rate);
        for (std::size_t i = 0; i < source.size() && at + i < length; ++i)
            h[at + i] += gain * source[i];
    };
    add(0.0, 1.0);
    add(0.0068 + 0.003 * u(gen), 0.3 * (u(gen) < 0.5 ? -1 : 1));
    if (room) {
        add(0.0031 + 0.002 * u(gen), 0.45 * (u(gen) < 0.5 ? -1 : 1));
        add(0.0105 + 0.004 * u(gen), 0.35 * (u(gen) < 0.5 ? -1 : 1));
        // Diffuse tail: the clap's band, fading in from 5 ms, 0.5 s to die by 60 dB.
        LowPass rumble(700.0, rate), lp(4000.0, rate);
        const std::size_t start = std::size_t(0.005 * rate);
        const double fade = 0.002 * rate, tau = 0.5 / 6.9 * rate;
        for (std::size_t i = start; i < length; ++i) {
            const double x = n(gen);
            const double k = double(i - start);
            h[i] += 0.12 * lp(x - rumble(x)) * std::min(1.0, k / fade) * std::exp(-k / tau);
        }
    }
    return h;
}

double quantised(double v) {
    v = std::clamp(v, -1.0, 1.0);
    return std::round(v * 32767.0) / 32767.0;
}

}  // namespace

const char* clap_condition_name(unsigned index) {
    static const char* const names[kClapConditionCount] = {
        "clipped", "dc",           "zeros",      "dull",      "late",           "reverb",
        "hum",     "mostly-zeros", "cut-by-end", "identical", "one-microphone", "cut-by-start"};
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
    if (conditions & kCutByEnd) return ArrivalStatus::second_cut;
    if (conditions & kCutByStart) return ArrivalStatus::first_cut;
    if (conditions & kIdentical) return ArrivalStatus::simultaneous;
    return ArrivalStatus::found;
}

std::string ClapRecording::name() const {
    char text[64];
    std::snprintf(text, sizeof text, " %d Hz %+.3f ms", rate, 1000.0 * double(delay) / rate);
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
    };
    const int rates[] = {44100, 48000, 96000};
    const double delays_ms[] = {-3.0, -1.2, 0.6, 2.9, 5.4, 7.7, 10.0};
    std::vector<ClapRecording> set;
    unsigned seed = 1;
    for (std::size_t ri = 0; ri < std::size(rates); ++ri) {
        for (std::size_t ci = 0; ci < std::size(measured); ++ci) {
            ClapRecording r;
            r.conditions = measured[ci];
            r.rate = rates[ri];
            r.seed = seed++;
            r.start_rec = std::int64_t(0.0348 * r.rate);
            r.kept = 2 * std::int64_t(r.rate);
            const double ms = delays_ms[(ci + 3 * ri) % std::size(delays_ms)];
            r.delay = (r.conditions & kIdentical) ? 0 : std::lround(ms * r.rate / 1000.0);
            std::mt19937 gen(r.seed);
            std::uniform_real_distribution<double> u(0.0, 1.0);
            std::int64_t first = std::int64_t((0.35 + 0.3 * u(gen)) * r.rate);
            if (r.conditions & kLate) first = std::int64_t((1.65 + 0.1 * u(gen)) * r.rate);
            if (r.conditions & kCutByEnd)
                first = r.kept - std::int64_t(0.002 * r.rate) - std::abs(r.delay);
            r.arrival[0] = r.delay >= 0 ? first : first - r.delay;
            r.arrival[1] = r.arrival[0] + r.delay;
            set.push_back(r);
        }
    }
    // Seeds of their own, so that the recordings above stay as they were.
    for (std::size_t ri = 0; ri < std::size(rates); ++ri)
        for (const unsigned conditions :
             {unsigned(kCutByStart), unsigned(kCutByStart | kClipped | kDcOffset)}) {
            ClapRecording r;
            r.conditions = conditions;
            r.rate = rates[ri];
            r.seed = seed++ + 1000;
            r.start_rec = std::int64_t(0.0348 * r.rate);
            r.kept = 2 * std::int64_t(r.rate);
            r.delay = std::lround(2.9 * r.rate / 1000.0);
            r.arrival[0] = -std::int64_t(0.0003 * r.rate);
            r.arrival[1] = r.arrival[0] + r.delay;
            set.push_back(r);
        }
    return set;
}

ClapRecording clap_recording(unsigned conditions, int rate) {
    for (const ClapRecording& r : clap_recordings())
        if (r.conditions == conditions && r.rate == rate) return r;
    return {};
}

std::vector<float> render_clap(const ClapRecording& r) {
    const std::int64_t total = r.start_rec + r.kept;
    std::mt19937 gen(r.seed * 7919u + 17u);
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const unsigned c = r.conditions;
    // The near microphone hears first (the left one on a tie).
    const int near = r.delay >= 0 ? 0 : 1;
    const std::vector<double> source = clap_source(r.rate, gen);

    std::array<std::vector<double>, 2> ch{std::vector<double>(std::size_t(total), 0.0),
                                          std::vector<double>(std::size_t(total), 0.0)};
    for (int k = 0; k < 2; ++k) {
        const bool is_near = k == near;
        if (c & kMostlyZeros) break;
        if (!is_near && (c & kOneMicrophone)) continue;
        std::vector<double> h = heard(source, r.rate, (c & kReverb) != 0, gen);
        double gain = is_near ? 0.6 : 0.3 + 0.15 * u(gen);
        if (is_near && (c & kClipped)) gain *= 4.0;
        if (!is_near && (c & kDull)) {
            gain *= 0.5;
            LowPass a(2500.0, r.rate), b(2500.0, r.rate);
            for (double& v : h) v = b(a(v));
        }
        const std::int64_t at = r.start_rec + r.arrival[k];
        for (std::size_t i = 0; i < h.size() && at + std::int64_t(i) < total; ++i)
            ch[std::size_t(k)][std::size_t(at) + i] += gain * h[i];
    }

    // The room and the input: background noise, hum, offset, clipping.
    const double noise = (c & kMostlyZeros) ? 0.0003 : 0.002;
    for (int k = 0; k < 2; ++k) {
        const bool is_near = k == near;
        LowPass rumble(80.0, r.rate);
        const double phase = 2.0 * kPi * u(gen);
        for (std::int64_t i = 0; i < total; ++i) {
            double& v = ch[std::size_t(k)][std::size_t(i)];
            v += noise * n(gen);
            if (c & kHum) {
                const double t = double(i) / r.rate;
                v += 0.02 * std::sin(2 * kPi * 50 * t + phase) +
                     0.006 * std::sin(2 * kPi * 150 * t + 2 * phase) +
                     0.003 * std::sin(2 * kPi * 250 * t + 3 * phase) + 0.03 * rumble(n(gen));
            }
            if (!is_near && (c & kDcOffset)) v += 0.05;
        }
    }
    if (c & kIdentical) ch[1] = ch[0];
    std::int64_t zeros = 0;
    if (c & kLeadingZeros) zeros = std::int64_t(0.15 * r.rate);
    if (c & kMostlyZeros) zeros = total * 6 / 10;

    std::vector<float> out(std::size_t(total * 2));
    for (std::int64_t i = 0; i < total; ++i)
        for (int k = 0; k < 2; ++k)
            out[std::size_t(i * 2 + k)] =
                i < zeros ? 0.0f : float(quantised(ch[std::size_t(k)][std::size_t(i)]));
    return out;
}
