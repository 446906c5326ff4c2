#pragma once
// Finding where a clap reaches each microphone, for the button that proposes
// the span between the two arrivals and for `vel_turi --delai`. No widget, no
// device.
//
// Made for what a classroom records, at whatever rate the input was opened
// (a sound server resamples a card's 48 kHz to 192 or 384 kHz): DC offsets
// and mains hum, runs of exact zeros that some inputs deliver before their
// first real block, clipping, a far microphone that is quieter, duller or
// louder than the near one, each microphone in its own room, echoes, a click
// on one channel, a voice before the clap, a second clap.
#include <cstdint>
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
    channels_disagree,  // each channel heard something, but not one same clap
};

struct ArrivalReport {
    ArrivalStatus status = ArrivalStatus::no_clap;
    // Both arrivals: for `found`, `simultaneous` and `first_cut`, and for
    // `second_cut` when the later onset lies inside the recording (then
    // `has_arrivals`).
    Arrivals arrivals;
    bool has_arrivals = false;
    // A second clap was heard after the one measured.
    bool second_clap = false;
};

// No sound card records faster than this: a file whose header claims more is
// damaged (a flipped bit in its rate).
constexpr int kHighestRecordingRate = 1'000'000;

// Arrivals in both channels of interleaved stereo frames, kept frames from
// `start_rec` on, at `rate` Hz (any rate: the cost follows the frames). The
// clap is the first sound that both channels heard; the later arrival is the
// earlier one plus the delay between the two openings (see the steps at the
// top of arrival_detection.cpp).
ArrivalReport find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                            int rate);
