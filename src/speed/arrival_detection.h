#pragma once
// Finding where a clap reaches each microphone, for the button that proposes
// the span between the two arrivals and for `vel_turi --delai`. No widget, no
// device.
//
// Made for what a classroom records: DC offsets and mains hum (taken out by a
// high-pass well below the clap's band before anything is measured), runs of
// exact zeros that some inputs deliver before their first real block (skipped:
// they are neither noise nor signal), clipping, a far microphone that is
// quieter and duller than the near one, and each microphone in its own room.
#include <cstdint>
#include <optional>
#include <vector>

struct Arrivals {
    std::int64_t channel[2] = {0, 0};  // kept-frame positions of each channel's arrival
    std::int64_t first() const { return channel[0] < channel[1] ? channel[0] : channel[1]; }
    std::int64_t last() const { return channel[0] < channel[1] ? channel[1] : channel[0]; }
    std::int64_t delay() const { return channel[1] - channel[0]; }
};

enum class ArrivalStatus {
    found,         // both arrivals, the later one with enough recording after it
    simultaneous,  // both arrivals on the same frame: the channels hear it at once
    second_cut,    // the later arrival comes in the last milliseconds, or after the end
    first_cut,     // the first arrival comes in the first millisecond: it may have begun before
    one_arrival,   // a clap on one channel only
    no_clap,       // nothing stands clearly above the noise
};

struct ArrivalReport {
    ArrivalStatus status = ArrivalStatus::no_clap;
    // Both arrivals: for `found`, `simultaneous` and `first_cut`, and for
    // `second_cut` when the later onset lies inside the recording (then
    // `has_arrivals`).
    Arrivals arrivals;
    bool has_arrivals = false;
};

// Where a clap's onset in one channel can be looked for, and the level it must
// stand above. Nothing when the channel holds no clear clap.
struct ChannelOnset {
    std::int64_t onset = 0;  // first frame of the clap
    double peak = 0.0;       // the clap's largest filtered value
    double noise = 0.0;      // noise standard deviation before it
};
std::optional<ChannelOnset> find_onset(const float* samples, std::int64_t count,
                                       std::ptrdiff_t stride, int rate);

// Arrivals in both channels of interleaved stereo frames, kept frames from
// `start_rec` on. Each channel's onset is found on its own, as the change point
// of its filtered signal; when the two openings have the same shape, their
// delay is settled by cross-correlating them, otherwise the onsets are kept.
ArrivalReport find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                            int rate);
