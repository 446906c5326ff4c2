#pragma once
// Playback of one channel of samples on the default output device. start()
// returns at once; wait() blocks until the end, a stop asked through its token,
// or a failure of the device.
#include <cstdint>
#include <stop_token>
#include <vector>

#include "audio/audio_device.h"

class Player {
public:
    explicit Player(AudioDevice& device) : device_(device) {}

    // Samples at full scale 1.0. An empty range plays nothing and ends at once.
    AudioError start(const double* samples, std::int64_t count, int rate);
    AudioError start(std::vector<float> samples, int rate);
    AudioError wait(std::stop_token stop = {});
    void stop();

    // start() then wait(); returns the failure to start or to play, if any.
    AudioError play(const double* samples, std::int64_t count, int rate, std::stop_token stop = {});

private:
    AudioDevice& device_;
};
