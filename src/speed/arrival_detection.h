#pragma once
// Finding where a clap reaches each microphone, for the button that proposes
// the span between the two arrivals. No widget, no device.
#include <cstdint>
#include <optional>
#include <vector>

struct Arrivals {
    std::int64_t channel[2] = {0, 0};  // kept-frame positions of each channel's arrival
    std::int64_t first() const { return channel[0] < channel[1] ? channel[0] : channel[1]; }
    std::int64_t last() const { return channel[0] < channel[1] ? channel[1] : channel[0]; }
};

// Onset of the loud event in one channel: the first sample louder than a
// threshold set well above the channel's noise floor (a robust estimate from
// its median absolute deviation, so that the clap and its echoes don't raise
// it) and a fraction of its peak, walked back to where the rise leaves the
// noise. Nothing when no sample stands clearly above the noise.
std::optional<std::int64_t> find_onset(const float* samples, std::int64_t count,
                                       std::ptrdiff_t stride, int rate);

// Arrivals in both channels of interleaved stereo frames, kept frames from
// `start_rec` on. Each channel's onset is found on its own; the delay between
// them is then refined by cross-correlating the first milliseconds after the
// earlier onset with the other channel, which is insensitive to their gains
// and leaves out the later echoes. Nothing when either channel has no clear
// arrival.
std::optional<Arrivals> find_arrivals(const std::vector<float>& interleaved, std::int64_t start_rec,
                                      int rate);
