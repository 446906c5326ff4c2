#pragma once
// Made-up stereo recordings of one hand clap heard by two microphones, as a
// classroom records them: the test set of the arrival detector. Every
// recording is deterministic (its own seed), known to the frame, and lasts as
// an acquisition does (2 s kept after the input latency), quantised to 16 bits.
#include <cstdint>
#include <string>
#include <vector>

#include "speed/arrival_detection.h"

// What can go wrong in a recording; a recording combines any of them.
enum ClapCondition : unsigned {
    kClipped = 1u << 0,         // the near microphone clips at full scale
    kDcOffset = 1u << 1,        // the far microphone's channel sits at +0.05
    kLeadingZeros = 1u << 2,    // the recording opens with 0.15 s of exact zeros
    kDull = 1u << 3,            // the far microphone hears it duller and quieter
    kLate = 1u << 4,            // the clap comes late in the recording
    kReverb = 1u << 5,          // each microphone in its own room's reverberation
    kHum = 1u << 6,             // mains hum (50 Hz and harmonics) and rumble
    kMostlyZeros = 1u << 7,     // over half exact zeros, then lead-in noise, no clap
    kCutByEnd = 1u << 8,        // the later arrival in the last 2 ms
    kIdentical = 1u << 9,       // both channels the same (delay 0)
    kOneMicrophone = 1u << 10,  // the far microphone hears only noise
    kCutByStart = 1u << 11,     // the clap begins in the input's latency, before the kept frames
};
constexpr unsigned kClapConditionCount = 12;
// Short name of condition bit `index` ("clipped", "dc"...).
const char* clap_condition_name(unsigned index);
// "clipped+dc+zeros", or "clean" for none.
std::string clap_conditions_text(unsigned conditions);

struct ClapRecording {
    unsigned conditions = 0;
    int rate = 48000;
    std::int64_t delay = 0;  // frames from the left arrival to the right (negative: right first)
    std::int64_t arrival[2] = {};  // kept-frame positions of each channel's arrival
    std::int64_t start_rec = 0;    // frames before the kept ones (the input latency)
    std::int64_t kept = 0;         // kept frames
    unsigned seed = 1;

    // What the detector must answer.
    ArrivalStatus expected() const;
    // "clipped+dc 48000 Hz +2.917 ms"
    std::string name() const;
};

// The whole set: every condition alone and in combinations, at 44.1, 48 and
// 96 kHz, with delays from -3 ms to +10 ms.
std::vector<ClapRecording> clap_recordings();

// The recording of the set with exactly these conditions at `rate` (a default
// recording when there is none).
ClapRecording clap_recording(unsigned conditions, int rate);

// Interleaved frames (left, right, ...): start_rec + kept of them.
std::vector<float> render_clap(const ClapRecording& r);
