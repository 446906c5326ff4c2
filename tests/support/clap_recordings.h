#pragma once
// Made-up stereo recordings of a hand clap heard by two microphones, as a
// classroom records them: the test set of the arrival detector. Every
// recording is deterministic (its own seed) and known to the microsecond: the
// delay is a number of seconds, not of frames. A recording keeps 1 s after the
// input's latency (2 s, as an acquisition, when the clap is cut by its end). A recording is made at 44.1,
// 48 or 96 kHz, quantised to 16 bits as a card does; at 192 and 384 kHz it
// is one made at 44.1 or 48 kHz and brought to that rate by a band-limited
// resampler, as the sound server does on the speed screen's path.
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
    kHum = 1u << 6,             // mains hum (50 or 60 Hz and harmonics) and rumble
    kMostlyZeros = 1u << 7,     // over half exact zeros, then lead-in noise, no clap
    kCutByEnd = 1u << 8,        // the later arrival in the last 2 ms
    kIdentical = 1u << 9,       // both channels the same (delay 0)
    kOneMicrophone = 1u << 10,  // the far microphone hears only noise
    kCutByStart = 1u << 11,     // the clap begins in the input's latency, before the kept frames
    kClickBefore = 1u << 12,    // a one-sample click on one channel 0.25 s before the clap
    kClickAfter = 1u << 13,     // a one-sample click on one channel 0.15 s after the clap
    kVoice = 1u << 14,          // a pupil says "attention, on y va" just before the clap
    kDoubleClap = 1u << 15,     // a second clap 0.28 s after the first
    kLongReverb = 1u << 16,     // a weak far microphone in a hall that rings for 0.9 s
    kWallEcho = 1u << 17,       // a wall's echo, nearly as loud, a few ms after the clap
    kCrosstalk = 1u << 18,      // 1 % of each channel leaks into the other
    kFarLouder = 1u << 19,      // the far microphone's gain above the near one's
    kWeak = 1u << 20,           // a faint clap, about 20 dB above the room
    kNotTheSame = 1u << 21,     // the far microphone hears a knock of its own, not the clap
};
constexpr unsigned kClapConditionCount = 22;
// Short name of condition bit `index` ("clipped", "dc"...).
const char* clap_condition_name(unsigned index);
// "clipped+dc+zeros", or "clean" for none.
std::string clap_conditions_text(unsigned conditions);

struct ClapRecording {
    unsigned conditions = 0;
    int rate = 48000;              // the rate of the frames, what the detector is told
    int made_at = 48000;           // the rate the sound was made at (resampled to `rate` if other)
    double delay_s = 0.0;          // the truth: seconds from the left arrival to the right
    double arrival_s[2] = {};      // the truth: seconds from the first kept frame
    std::int64_t delay = 0;        // the delay in whole frames at `rate` (nearest)
    std::int64_t arrival[2] = {};  // each arrival's nearest kept frame at `rate`
    std::int64_t start_rec = 0;    // frames before the kept ones (the input latency)
    std::int64_t kept = 0;         // kept frames
    unsigned seed = 1;

    // What the detector must answer.
    ArrivalStatus expected() const;
    bool second_clap() const { return (conditions & kDoubleClap) != 0; }
    // "clipped+dc 384000 Hz (made at 48000) +2.917 ms"
    std::string name() const;
};

// The whole set: every condition alone and in combinations, each at 44.1, 48
// and 96 kHz and again at 192 and 384 kHz through a resampler, with delays
// from -3 ms to +10 ms that fall between frames.
std::vector<ClapRecording> clap_recordings();

// The recording of the set with exactly these conditions at `rate` (a default
// recording when there is none).
ClapRecording clap_recording(unsigned conditions, int rate);

// Interleaved frames (left, right, ...): start_rec + kept of them.
std::vector<float> render_clap(const ClapRecording& r);
