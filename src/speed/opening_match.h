#pragma once
// How alike two channels' openings are, and by how much one lags the other:
// a cross-correlation with the phase transform (each frequency counts by how
// much both channels hold above their noise there, not by its loudness), in
// the band both recorded, its peak found between samples.
#include <cstdint>

#include "speed/clap_band.h"

struct OpeningMatch {
    double lag = 0.0;        // samples of the band from a's opening to b's (b later: positive)
    double likeness = -1.0;  // normalised correlation of the waveforms at `lag`: 1 for
                             // two copies of one sound
};

// The openings begin near `at_a` in `a` and `at_b` in `b` (bands of one rate),
// over the noise levels given. The lag is looked for within 1.5 ms of
// at_b - at_a, and never beyond 30 ms (10 m of air). With `dulled`, a far
// microphone that hears the clap through a low-pass (further, turned away, a
// cheaper capsule) is allowed for: the lag is the one of the sound's arrival,
// not of its filtered energy.
OpeningMatch match_openings(const ClapBand& a, const ClapBand& b, std::int64_t at_a,
                            std::int64_t at_b, double noise_a, double noise_b, bool dulled);

// The longest delay two microphones can have in a classroom, seconds.
constexpr double kLongestDelaySeconds = 0.03;
