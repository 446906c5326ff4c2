#pragma once
// The two checks of the sound device made by the main window: which sample
// rates the default output accepts, and whether a microphone can be used.
#include <array>
#include <string>
#include <vector>

#include "audio/audio_device.h"

// Candidate rates in the order they are probed (and offered): 44100 comes
// before 32000 on purpose.
inline constexpr std::array<int, 14> kCandidateSampleRates = {8000,   11025,  16000,  22050, 44100,
                                                              32000,  48000,  88200,  96000, 128000,
                                                              176400, 192000, 352800, 384000};

// The rate given when the device accepts none (no output device at all), so
// that the rest of the program always has a positive rate to work with.
inline constexpr int kFallbackProbedRate = 44100;

struct ProbedRates {
    std::vector<int> supported_samplerates;              // accepted, in probe order
    std::vector<std::string> str_supported_samplerates;  // same, as plain digits
    int frequence_acquisition = kFallbackProbedRate;     // the largest accepted
};

// Asks `device` about every candidate rate; never empty (see kFallbackProbedRate).
ProbedRates probe_sample_rates(AudioDevice& device);

// Enumerates the devices again, then looks at the default input. Returns true
// when it has at least one input channel, and then sets `latence` to its
// default high input latency; otherwise leaves `latence` as it was.
bool test_microphone(AudioDevice& device, double& latence);
