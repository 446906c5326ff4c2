#pragma once
// Playback of one channel of samples on the default output device. start()
// returns at once; wait() blocks until the end or a stop(), which another
// thread may call at any time.
#include <cstdint>
#include <vector>

#include "audio/audio_device.h"

class Player {
public:
    explicit Player(AudioDevice& device) : device_(device) {}

    // Samples at full scale 1.0. An empty range plays nothing and ends at once.
    AudioError start(const double* samples, std::int64_t count, int rate);
    AudioError start(std::vector<float> samples, int rate);
    void wait();
    void stop();

    // start() then wait(); returns the failure to start, if any.
    AudioError play(const double* samples, std::int64_t count, int rate);

private:
    AudioDevice& device_;
};
