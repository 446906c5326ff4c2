#include "speed/opening_match.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "speed/small_fft.h"

namespace {

using Complex = std::complex<double>;

// The stretch of each channel compared: from 2 ms before its event to this
// long after (before most rooms' first reflection).
constexpr double kBeforeSeconds = 0.002, kOpeningSeconds = 0.004;
// How far the true lag can be from the one between the two events' starts.
constexpr double kSlackSeconds = 0.003;
// The band compared: a clap's, above what the high-pass took out, and where
// the likeness of two waveforms is judged: most of a clap's energy.
constexpr double kLowestHz = 600.0, kHighestHz = 20000.0, kLikenessTopHz = 10000.0;
// Low-passes a far microphone may hear through: cut-offs (Hz), one or two poles.
constexpr double kDullCutoffs[] = {8000.0, 5000.0, 3500.0, 2500.0, 1800.0, 1200.0};
// A dulling is taken when it leaves this fraction of the spectra's difference
// unexplained, or less.
constexpr double kClearlyDuller = 0.7;

// A low-pass laid on one channel to compare it with a duller other one.
struct Dulling {
    double cutoff = 0.0;  // 0: none
    int poles = 0;
    int side = 0;  // which channel it is laid on
    Complex response(double hz) const {
        if (cutoff <= 0.0) return 1.0;
        const Complex h = 1.0 / Complex(1.0, hz / cutoff);
        return poles == 2 ? h * h : h;
    }
};

std::vector<Dulling> every_dulling() {
    std::vector<Dulling> all{Dulling{}};
    for (const double cutoff : kDullCutoffs)
        for (int poles = 1; poles <= 2; ++poles)
            for (int side = 0; side < 2; ++side) all.push_back({cutoff, poles, side});
    return all;
}

struct Openings {
    double rate = 0.0;
    std::size_t size = 0;           // of the transforms
    std::size_t low = 0, high = 0;  // bins compared: [low, high]
    std::vector<Complex> a, b;      // the two openings' spectra
    std::vector<Complex> cross;     // weighted, phase-only cross-spectrum per bin
    double weight = 0.0;            // sum of the weights
    double hz(std::size_t k) const { return double(k) * rate / double(size); }
    double omega(std::size_t k) const { return 2.0 * std::numbers::pi * double(k) / double(size); }
};

// The phase transform's correlation at `lag` (fractional samples), with `d`.
double correlation(const Openings& o, const Dulling& d, double lag) {
    double sum = 0.0;
    for (std::size_t k = o.low; k <= o.high; ++k) {
        Complex h = d.response(o.hz(k));
        h /= std::abs(h);
        // A dulled channel a: conj(a h) b; a dulled channel b: conj(a) b h.
        sum += std::real(o.cross[k] * (d.side == 0 ? std::conj(h) : h) *
                         std::polar(1.0, o.omega(k) * lag));
    }
    return sum / o.weight;
}

// The normalised correlation of the two waveforms at `lag`, `d` laid on one
// of them, in the clap's band.
double likeness(const Openings& o, const Dulling& d, double lag) {
    const std::size_t high = std::min(o.high, std::size_t(kLikenessTopHz / o.hz(1)));
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t k = o.low; k <= high; ++k) {
        const Complex h = d.response(o.hz(k));
        const Complex a = d.side == 0 ? o.a[k] * h : o.a[k];
        const Complex b = d.side == 1 ? o.b[k] * h : o.b[k];
        ab += std::real(std::conj(a) * b * std::polar(1.0, o.omega(k) * lag));
        aa += std::norm(a);
        bb += std::norm(b);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : -1.0;
}

// The best whole lag in [lo, hi] of the phase transform with `d`.
std::int64_t best_whole_lag(const Openings& o, const Dulling& d, std::int64_t lo, std::int64_t hi) {
    std::vector<Complex> z(o.size);
    for (std::size_t k = o.low; k <= o.high; ++k) {
        Complex h = d.response(o.hz(k));
        h /= std::abs(h);
        z[k] = o.cross[k] * (d.side == 0 ? std::conj(h) : h);
    }
    small_fft(z, true);
    std::int64_t best = lo;
    for (std::int64_t lag = lo; lag <= hi; ++lag)
        if (std::real(z[std::size_t((lag + std::int64_t(o.size)) % std::int64_t(o.size))]) >
            std::real(z[std::size_t((best + std::int64_t(o.size)) % std::int64_t(o.size))]))
            best = lag;
    return best;
}

// The peak of the correlation between samples: it is band-limited, and its
// maximum within a sample of the best whole lag is found by golden section.
double peak_between_samples(const Openings& o, const Dulling& d, std::int64_t whole) {
    double left = double(whole) - 1.0, right = double(whole) + 1.0;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = right - g * (right - left), x2 = left + g * (right - left);
    double f1 = correlation(o, d, x1), f2 = correlation(o, d, x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            left = x1;
            x1 = x2;
            f1 = f2;
            x2 = left + g * (right - left);
            f2 = correlation(o, d, x2);
        } else {
            right = x2;
            x2 = x1;
            f2 = f1;
            x1 = right - g * (right - left);
            f1 = correlation(o, d, x1);
        }
    }
    return (left + right) / 2.0;
}

// Which of `dullings` best explains how the two openings' spectra differ in
// shape (whatever their loudness): the ratio of their powers, bin by bin
// where both stand above their noise, against each low-pass's. None unless
// one explains clearly more of it: a dulling also moves the phase, and so the
// lag.
Dulling fit_dulling(const Openings& o, const std::vector<Dulling>& dullings) {
    const std::size_t high = std::min(o.high, std::size_t(kLikenessTopHz / o.hz(1)));
    std::vector<double> ratio, weight, hz;
    for (std::size_t k = o.low; k <= high; ++k) {
        const double w = std::abs(o.cross[k]);
        if (w <= 0.0) continue;
        ratio.push_back(std::log(std::norm(o.b[k]) / std::norm(o.a[k])));
        weight.push_back(w);
        hz.push_back(o.hz(k));
    }
    Dulling chosen;
    double none = -1.0, least = INFINITY;
    for (const Dulling& d : dullings) {
        // A low-pass laid on a matches a b heard through it: then
        // ln|b|^2 - ln|a|^2 = gain + ln|h|^2 (minus, laid on b). The gain by
        // weighted mean, the rest left over.
        std::vector<double> rest(ratio.size());
        double sum = 0.0, total = 0.0;
        for (std::size_t i = 0; i < ratio.size(); ++i) {
            const double h = std::log(std::norm(d.response(hz[i])));
            rest[i] = ratio[i] - (d.side == 0 ? h : -h);
            sum += weight[i] * rest[i];
            total += weight[i];
        }
        if (total <= 0.0) return chosen;
        double squares = 0.0;
        for (std::size_t i = 0; i < ratio.size(); ++i)
            squares += weight[i] * (rest[i] - sum / total) * (rest[i] - sum / total);
        if (none < 0.0) none = squares;
        if (squares < least) {
            least = squares;
            chosen = d;
        }
    }
    return least < kClearlyDuller * none ? chosen : Dulling{};
}

// One comparison, each channel's window starting a little before `at_a` and
// `at_b`.
OpeningMatch match_once(const ClapBand& a, const ClapBand& b, std::int64_t at_a, std::int64_t at_b,
                        double noise_a, double noise_b, bool dulled) {
    OpeningMatch best;
    const double rate = a.rate;
    const auto n = std::int64_t(std::min(a.y.size(), b.y.size()));
    // Each channel's window starts a little before its own event, so that
    // both hold their opening and little else; the lag is then looked for
    // within a few milliseconds of the one between the two events, and never
    // beyond 30 ms.
    const std::int64_t from_a = at_a - samples_in(kBeforeSeconds, rate);
    const std::int64_t from_b = at_b - samples_in(kBeforeSeconds, rate);
    const std::int64_t length = samples_in(kBeforeSeconds + kOpeningSeconds, rate);
    const auto slack = samples_in(kSlackSeconds, rate);
    const double longest = kLongestDelaySeconds * rate;
    const std::int64_t lo = std::max(-slack, std::int64_t(std::ceil(-longest)) - (from_b - from_a));
    const std::int64_t hi = std::min(slack, std::int64_t(std::floor(longest)) - (from_b - from_a));
    if (lo > hi) return best;

    // Long enough that no lag allowed wraps round.
    Openings o;
    o.rate = rate;
    o.size = 1;
    while (o.size < std::size_t(length + std::max(std::abs(lo), std::abs(hi)) + 1)) o.size <<= 1;
    o.a.assign(o.size, Complex{});
    o.b.assign(o.size, Complex{});
    // Edges faded over 0.5 ms, so that the window's own edges don't count as
    // sound; what lies outside the recording is silence.
    const double fade = std::max(1.0, 0.0005 * rate);
    double window_energy = 0.0;
    auto at = [n](const ClapBand& c, std::int64_t i) {
        return i >= 0 && i < n ? double(c.y[std::size_t(i)]) : 0.0;
    };
    for (std::int64_t i = 0; i < length; ++i) {
        const double edge =
            std::min({1.0, (double(i) + 0.5) / fade, (double(length - i) - 0.5) / fade});
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * std::max(0.0, edge));
        o.a[std::size_t(i)] = w * at(a, from_a + i);
        o.b[std::size_t(i)] = w * at(b, from_b + i);
        window_energy += w * w;
    }
    small_fft(o.a);
    small_fft(o.b);

    // Each bin counts by how clearly both channels stand above their noise
    // there: the band a card or a server really recorded, and the clap's.
    o.low = std::size_t(std::ceil(kLowestHz / o.hz(1)));
    o.high = std::min(o.size / 2 - 1, std::size_t(std::min(kHighestHz, 0.45 * rate) / o.hz(1)));
    o.cross.assign(o.size, Complex{});
    const double na = noise_a * noise_a * window_energy, nb = noise_b * noise_b * window_energy;
    for (std::size_t k = o.low; k <= o.high; ++k) {
        const double pa = std::norm(o.a[k]), pb = std::norm(o.b[k]);
        const double snr_a = std::max(0.0, pa / std::max(na, 1e-30) - 1.0);
        const double snr_b = std::max(0.0, pb / std::max(nb, 1e-30) - 1.0);
        const double w = snr_a / (1.0 + snr_a) * snr_b / (1.0 + snr_b);
        if (w <= 0.0) continue;
        o.cross[k] = w * std::conj(o.a[k]) * o.b[k] / std::sqrt(pa * pb);
        o.weight += w;
    }
    if (!(o.weight > 0.0)) return best;

    const std::vector<Dulling> dullings = every_dulling();
    if (!dulled) {
        // The lag as both are; their likeness allowing for either to be duller.
        best.lag = peak_between_samples(o, Dulling{}, best_whole_lag(o, Dulling{}, lo, hi));
        for (const Dulling& d : dullings)
            best.likeness = std::max(best.likeness, likeness(o, d, best.lag));
    } else {
        // The lag of the phase transform with the far microphone's dulling,
        // told by the two spectra's shapes, taken back out.
        const Dulling chosen = fit_dulling(o, dullings);
        best.lag = peak_between_samples(o, chosen, best_whole_lag(o, chosen, lo, hi));
        best.likeness = likeness(o, chosen, best.lag);
    }
    best.lag = double(from_b - from_a) + std::clamp(best.lag, double(lo), double(hi));
    return best;
}

}  // namespace

OpeningMatch match_openings(const ClapBand& a, const ClapBand& b, std::int64_t at_a,
                            std::int64_t at_b, double noise_a, double noise_b, bool dulled) {
    // Again with b's window where the first lag puts b's opening: an event's
    // start can be a millisecond or two off its onset (a weak channel, a clap
    // already loud when the recording starts), and the windows then hold
    // different parts of the sound.
    const OpeningMatch first = match_once(a, b, at_a, at_b, noise_a, noise_b, dulled);
    if (first.likeness < -0.5) return first;
    const std::int64_t aligned = at_a + std::int64_t(std::llround(first.lag));
    if (aligned == at_b) return first;
    const OpeningMatch second = match_once(a, b, at_a, aligned, noise_a, noise_b, dulled);
    return second.likeness >= first.likeness ? second : first;
}
