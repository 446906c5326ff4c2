#pragma once
// The events of one channel that could be a clap's arrival: sounds whose
// first millisecond stands far above what the channel held just before (a
// clap, a click, a knock), and that are loudest at once rather than after a
// slow rise (a voice). Whether both channels heard the same one is decided
// elsewhere, by comparing their shapes.
#include <cstdint>
#include <vector>

#include "speed/clap_band.h"

struct ClapEvent {
    std::int64_t at = 0;  // sample of the band: the event's first loud millisecond starts here
    double peak = 0.0;    // largest |y| of its first 5 ms
    double noise = 0.0;   // root mean square of what the channel held before it
};

// In time order, at most a few dozen: the loudest when there are more.
std::vector<ClapEvent> clap_events(const ClapBand& band);
