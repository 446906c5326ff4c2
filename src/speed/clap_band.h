#pragma once
// One channel of a recording brought to the band where a clap can be told
// apart: a rate between 40 and 80 kHz (halved as often as needed: a card or
// a sound server hands over 20 kHz or so at any rate, and whatever lies above
// is empty or noise), then DC, hum and rumble taken out by a high-pass. Runs
// of one exact value near zero (an input's digital silence, less the channel's
// mean or not) become zeros and are marked dead.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Samples in `seconds` at `rate`, to the nearest.
inline std::int64_t samples_in(double seconds, double rate) {
    return std::int64_t(std::llround(seconds * rate));
}

struct ClapBand {
    double rate = 0.0;  // of `y`
    int factor = 1;     // frames of the recording per sample of `y`
    std::vector<float> y;
    std::vector<std::pair<std::int64_t, std::int64_t>> live;  // [begin, end) runs of `y`
    bool is_live(std::int64_t i) const;
};

// `count` frames of one channel, `stride` floats apart, at `rate` Hz. The cost
// follows `count` whatever `rate` is.
ClapBand clap_band(const float* samples, std::int64_t count, std::ptrdiff_t stride, int rate);

// The first frame after the digital silence that ends closest before
// `frame + reach` and after `frame - reach`, if there is one: where a sound
// out of digital silence starts. `frame` when there is none.
std::int64_t after_digital_silence(const float* samples, std::int64_t count, std::ptrdiff_t stride,
                                   int rate, std::int64_t frame, std::int64_t reach);
