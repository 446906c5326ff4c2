#include "speed/clap_events.h"

#include <algorithm>
#include <cmath>

namespace {

// Energies are taken in blocks of a quarter of a millisecond.
constexpr double kBlockSeconds = 0.00025;
// An event's first millisecond must be this many times (in energy) above the
// median of the 20 ms before it (a millisecond left between them), and above
// the channel's floor; and louder by this much than the loudest of those 20 ms,
// which a voice's next pitch pulse or a clap's echo is not.
constexpr double kJump = 12.0;
constexpr double kAboveRecent = 3.0;
constexpr double kShortSeconds = 0.001, kBeforeSeconds = 0.02, kGapSeconds = 0.001;
// The floor: this fraction of the channel's blocks are quieter (its quietest
// stretches: the room's noise, whatever else was recorded).
constexpr double kFloorQuantile = 0.2;
// A clap is at its loudest within 3 ms; a voice takes tens of milliseconds to
// rise: an event whose first 3 ms stay this far below (in energy) the
// loudest of its first 40 ms is not a clap's opening.
constexpr double kSharpSeconds = 0.003, kRiseSeconds = 0.04, kSharp = 0.1;
// Nor is one that left the level before it (by this factor, in energy) more
// than 2 ms before its loud millisecond.
constexpr double kLeaveSeconds = 0.002, kLeft = 3.0;
constexpr double kPeakSeconds = 0.005;
constexpr std::size_t kMostEvents = 24;

std::int64_t blocks_of(double seconds, std::int64_t block, double rate) {
    return std::max<std::int64_t>(1, samples_in(seconds, rate / double(block)));
}

}  // namespace

std::vector<ClapEvent> clap_events(const ClapBand& band) {
    const std::int64_t block = std::max<std::int64_t>(1, samples_in(kBlockSeconds, band.rate));
    const std::int64_t blocks = std::int64_t(band.y.size()) / block;
    // Mean square of each block; -1 for a block in digital silence.
    std::vector<double> energy(std::size_t(blocks), -1.0);
    std::vector<double> live_energies;
    for (std::int64_t k = 0; k < blocks; ++k) {
        if (!band.is_live(k * block) || !band.is_live(k * block + block - 1)) continue;
        double sum = 0.0;
        for (std::int64_t i = k * block; i < (k + 1) * block; ++i)
            sum += double(band.y[std::size_t(i)]) * band.y[std::size_t(i)];
        energy[std::size_t(k)] = sum / double(block);
        live_energies.push_back(energy[std::size_t(k)]);
    }
    if (live_energies.empty()) return {};
    auto q =
        live_energies.begin() + std::ptrdiff_t(double(live_energies.size() - 1) * kFloorQuantile);
    std::nth_element(live_energies.begin(), q, live_energies.end());
    const double floor = std::max(*q, 1e-20);

    const std::int64_t shortb = blocks_of(kShortSeconds, block, band.rate);
    const std::int64_t before = blocks_of(kBeforeSeconds, block, band.rate);
    const std::int64_t gap = blocks_of(kGapSeconds, block, band.rate);
    const std::int64_t sharp = blocks_of(kSharpSeconds, block, band.rate);
    const std::int64_t rise = blocks_of(kRiseSeconds, block, band.rate);
    const std::int64_t leave = blocks_of(kLeaveSeconds, block, band.rate);
    auto loudest = [&](std::int64_t from, std::int64_t count) {
        double e = 0.0;
        for (std::int64_t k = from; k < std::min(blocks, from + count); ++k)
            e = std::max(e, energy[std::size_t(k)]);
        return e;
    };
    // What the channel held before block k: the median of the live blocks of
    // the 20 ms before, or nothing when most of them are digital silence.
    std::vector<double> window;
    double recent = 0.0;  // the loudest of the 20 ms before, with the last median
    auto background = [&](std::int64_t k) {
        window.clear();
        for (std::int64_t j = std::max<std::int64_t>(0, k - gap - before); j < k - gap; ++j)
            if (energy[std::size_t(j)] >= 0.0) window.push_back(energy[std::size_t(j)]);
        recent = window.empty() ? 0.0 : *std::max_element(window.begin(), window.end());
        if (4 * std::int64_t(window.size()) < before) return 0.0;
        auto mid = window.begin() + std::ptrdiff_t(window.size() / 2);
        std::nth_element(window.begin(), mid, window.end());
        return *mid;
    };

    std::vector<ClapEvent> events;
    bool inside = false;
    for (std::int64_t k = 0; k < blocks; ++k) {
        if (energy[std::size_t(k)] < 0.0) {
            inside = false;
            continue;
        }
        const double first = loudest(k, shortb);
        // (the median is only worked out where the floor alone lets it matter)
        recent = 0.0;
        const double quiet = first >= kJump * floor ? std::max(background(k), floor) : floor;
        const bool loud = first >= kJump * quiet && first >= kAboveRecent * recent;
        // Where the sound left what came before: a clap leaves it at most a
        // millisecond or two before it is loud, a voice long before.
        std::int64_t left = k;
        if (loud && !inside)
            while (left > std::max<std::int64_t>(0, k - before) &&
                   energy[std::size_t(left - 1)] >= 0.0 &&
                   energy[std::size_t(left - 1)] > kLeft * quiet)
                --left;
        if (loud && !inside && k - left <= leave &&
            loudest(k, sharp) >= kSharp * loudest(k, rise)) {
            ClapEvent e;
            e.at = k * block;
            e.noise = std::sqrt(quiet);
            const std::int64_t end = std::min<std::int64_t>(
                std::int64_t(band.y.size()), e.at + samples_in(kPeakSeconds, band.rate));
            for (std::int64_t i = e.at; i < end; ++i)
                e.peak = std::max(e.peak, double(std::abs(band.y[std::size_t(i)])));
            events.push_back(e);
        }
        inside = loud;
    }
    if (events.size() > kMostEvents) {
        std::nth_element(events.begin(), events.begin() + kMostEvents - 1, events.end(),
                         [](const ClapEvent& a, const ClapEvent& b) { return a.peak > b.peak; });
        events.resize(kMostEvents);
        std::sort(events.begin(), events.end(),
                  [](const ClapEvent& a, const ClapEvent& b) { return a.at < b.at; });
    }
    return events;
}
