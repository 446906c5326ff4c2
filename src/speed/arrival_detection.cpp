// Where a clap reaches each microphone, in five steps:
//
// 1. The band (clap_band): each channel is brought to a rate between 40 and
//    80 kHz and high-passed. A card or a sound server records 20 kHz or so
//    whatever the rate asked for, so everything after this works in seconds
//    and hertz on the band really present, and costs the same at 384 kHz as
//    at 48 kHz. DC, hum and rumble go before anything is measured.
// 2. The events (clap_events): in each channel, what jumps far above what the
//    channel held in the 20 ms before and is loudest at once. A voice rises
//    too slowly to be one, and its next pitch pulse is no louder than the
//    last; a click or a knock is one, of its channel only.
// 3. The clap is the event both microphones heard: a pair of events, one per
//    channel, at most 30 ms apart (10 m of air), whose openings' waveforms are
//    alike at the lag where they line up (opening_match). Of the pairs loud
//    enough to be a clap, the first is measured; a later one with the same
//    delay is a second clap, told to the user.
// 4. The delay is that lag: the peak of a correlation that looks at phase
//    only, in the band both channels recorded above their noise, found
//    between samples, and allowing for a far microphone that hears through a
//    low-pass.
// 5. The onsets: the clearer channel's onset is the change point of its band
//    (or the first frame after digital silence); the other's is that onset
//    plus the delay, so that the span and the delay agree.
#include "speed/arrival_detection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "speed/clap_band.h"
#include "speed/clap_events.h"
#include "speed/opening_match.h"

namespace {

// Openings this alike (normalised correlation of their waveforms) are one
// sound heard twice.
constexpr double kAlike = 0.35;
// A pair's events must each stand this far above their channel's noise (peak
// against root mean square): below, two channels' noises can look alike.
constexpr double kAudible = 6.5;
// An event this far above its channel's noise (peak against root mean square)
// is clearly a sound, when only one channel heard it.
constexpr double kClear = 10.0;
// Of the pairs heard by both, those this loud (peak, against the loudest
// pair's, in each channel) may be the clap: the first of them is.
constexpr double kLoudEnough = 0.2;
// A later pair this loud, this late and with the same delay (within 1 ms) is
// a second clap, not a reflection.
constexpr double kSecondLoud = 0.3, kSecondAfterSeconds = 0.1, kSameDelaySeconds = 0.001;
// The later arrival needs this much recording after it to be measured whole.
constexpr double kTailNeeded = 0.005;
// A clap whose first arrival is this close to the start may have begun before
// it: the change point needs the rest before the onset.
constexpr double kLeadNeeded = 0.001;

struct Pair {
    const ClapEvent* e[2];
    OpeningMatch match;
    std::int64_t first() const { return std::min(e[0]->at, e[1]->at); }
    std::int64_t last() const { return std::max(e[0]->at, e[1]->at); }
};

// The onset as the change point of the band (Akaike's criterion for two
// stretches of different variance) over [w0, w1).
std::int64_t change_point(const ClapBand& band, std::int64_t w0, std::int64_t w1, double floor) {
    const std::int64_t n = w1 - w0;
    if (n < 6) return w1 - 1;
    std::vector<double> s1(std::size_t(n + 1), 0.0), s2(std::size_t(n + 1), 0.0);
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = band.y[std::size_t(w0 + i)];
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

// The onset of `e` in the band: where the event first stands clearly above
// what came before, walked back to the change point.
std::int64_t onset_in_band(const ClapBand& band, const ClapEvent& e) {
    const auto n = std::int64_t(band.y.size());
    const double threshold = std::max(6.0 * e.noise, 0.1 * e.peak);
    const std::int64_t reach = samples_in(0.0015, band.rate);
    std::int64_t crossing = e.at;
    while (crossing < std::min(n - 1, e.at + reach) &&
           std::abs(band.y[std::size_t(crossing)]) <= threshold)
        ++crossing;
    std::int64_t w0 = std::max<std::int64_t>(0, crossing - samples_in(0.01, band.rate));
    // Not back into digital silence: a live run starts the window.
    while (w0 < crossing && !band.is_live(w0)) ++w0;
    const std::int64_t w1 =
        std::min(n, crossing + std::max<std::int64_t>(2, samples_in(0.0002, band.rate)) + 1);
    const double floor = 1e-6 * e.noise * e.noise + 1e-14 * e.peak * e.peak + 1e-30;
    return change_point(band, w0, w1, floor);
}

// An input that delivered exact zeros before its first real block starts both
// channels at once: what jumps there is the input waking, not a clap. Events
// in the first millisecond of live runs that begin together are dropped.
void drop_waking_input(const ClapBand (&band)[2], std::vector<ClapEvent> (&events)[2]) {
    const std::int64_t near = samples_in(0.0005, band[0].rate) + 1;
    const std::int64_t first = samples_in(0.0015, band[0].rate);
    // The start of the live run that holds `i`, or -1.
    auto run_start = [](const ClapBand& b, std::int64_t i) -> std::int64_t {
        const auto it =
            std::upper_bound(b.live.begin(), b.live.end(), i,
                             [](std::int64_t v, const auto& run) { return v < run.first; });
        return it == b.live.begin() || i >= std::prev(it)->second ? -1 : std::prev(it)->first;
    };
    for (int k = 0; k < 2; ++k) {
        const ClapBand& other = band[1 - k];
        std::erase_if(events[k], [&](const ClapEvent& e) {
            const std::int64_t start = run_start(band[k], e.at);
            if (start <= 0 || e.at - start > first) return false;
            // A run of the other channel begins near there too.
            const auto it =
                std::lower_bound(other.live.begin(), other.live.end(), start - near,
                                 [](const auto& run, std::int64_t v) { return run.first < v; });
            return it != other.live.end() && it->first <= start + near;
        });
    }
}

}  // namespace

ArrivalReport find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                            int rate) {
    ArrivalReport r;
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    if (start_rec < 0 || start_rec >= frames || rate <= 0) return r;
    const std::int64_t count = frames - start_rec;
    const float* base = interleaved.data() + start_rec * 2;

    // 1 and 2: each channel's band and events.
    const ClapBand band[2] = {clap_band(base, count, 2, rate), clap_band(base + 1, count, 2, rate)};
    std::vector<ClapEvent> events[2] = {clap_events(band[0]), clap_events(band[1])};
    drop_waking_input(band, events);
    const double band_rate = band[0].rate;
    const auto band_count = std::int64_t(band[0].y.size());
    const std::int64_t longest = samples_in(kLongestDelaySeconds, band_rate);

    // 3: the pairs heard by both.
    std::vector<Pair> pairs;
    for (const ClapEvent& a : events[0])
        for (const ClapEvent& b : events[1]) {
            if (std::abs(b.at - a.at) > longest + samples_in(0.002, band_rate)) continue;
            const OpeningMatch m =
                match_openings(band[0], band[1], a.at, b.at, a.noise, b.noise, false);
            if (m.likeness >= kAlike && a.peak >= kAudible * a.noise &&
                b.peak >= kAudible * b.noise)
                pairs.push_back({{&a, &b}, m});
        }
    if (pairs.empty()) {
        // Nothing heard by both. What stands clearly above its channel's
        // noise says which: nothing, one channel, or each its own sound; an
        // event alone near the end may have its twin after the end.
        bool clear[2] = {false, false};
        std::int64_t last_clear = -1;
        for (int k = 0; k < 2; ++k)
            for (const ClapEvent& e : events[k])
                if (e.peak >= kClear * e.noise) {
                    clear[k] = true;
                    last_clear = std::max(last_clear, e.at);
                }
        if (!clear[0] && !clear[1]) return r;
        if (last_clear > band_count - longest)
            r.status = ArrivalStatus::second_cut;
        else if (clear[0] && clear[1])
            r.status = ArrivalStatus::channels_disagree;
        else
            r.status = ArrivalStatus::one_arrival;
        return r;
    }
    double loudest[2] = {0.0, 0.0};
    for (const Pair& p : pairs)
        for (int k = 0; k < 2; ++k) loudest[k] = std::max(loudest[k], p.e[k]->peak);
    const Pair* clap = nullptr;
    for (const Pair& p : pairs) {
        if (p.e[0]->peak < kLoudEnough * loudest[0] || p.e[1]->peak < kLoudEnough * loudest[1])
            continue;
        if (!clap || std::tuple(p.last(), p.first()) < std::tuple(clap->last(), clap->first()))
            clap = &p;
    }
    for (const Pair& p : pairs)
        if (p.first() > clap->first() + samples_in(kSecondAfterSeconds, band_rate) &&
            p.e[0]->peak >= kSecondLoud * clap->e[0]->peak &&
            p.e[1]->peak >= kSecondLoud * clap->e[1]->peak &&
            std::abs(p.match.lag - clap->match.lag) <= kSameDelaySeconds * band_rate)
            r.second_clap = true;

    // 4: the delay, allowing for a dulled far microphone.
    const OpeningMatch m = match_openings(band[0], band[1], clap->e[0]->at, clap->e[1]->at,
                                          clap->e[0]->noise, clap->e[1]->noise, true);
    const double lag = m.lag;
    const std::int64_t delay = samples_in(lag / band_rate, rate);

    // 5: the onsets, from the clearer channel's.
    const int anchor =
        clap->e[0]->peak * clap->e[1]->noise >= clap->e[1]->peak * clap->e[0]->noise ? 0 : 1;
    const ClapBand& ab = band[anchor];
    std::int64_t onset = onset_in_band(ab, *clap->e[anchor]) * ab.factor;
    onset = after_digital_silence(base + anchor, count, 2, rate, onset,
                                  std::max<std::int64_t>(2, samples_in(0.001, rate)));
    r.arrivals.channel[anchor] = onset;
    r.arrivals.channel[1 - anchor] = anchor == 0 ? onset + delay : onset - delay;
    r.has_arrivals = true;
    if (r.arrivals.last() > count - samples_in(kTailNeeded, rate))
        r.status = ArrivalStatus::second_cut;
    else if (r.arrivals.first() < samples_in(kLeadNeeded, rate))
        r.status = ArrivalStatus::first_cut;
    else if (delay == 0)
        r.status = ArrivalStatus::simultaneous;
    else
        r.status = ArrivalStatus::found;
    return r;
}
