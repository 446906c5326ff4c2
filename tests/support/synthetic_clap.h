#pragma once
// A stereo recording of one hand clap, made up: a burst of noise that rises in
// 0.2 ms and dies away in about 4 ms, reaching the right microphone `delay`
// frames after the left one, with its own gain, one reflection (7 ms later
// unless told) and a background of white noise; a DC offset and clipping at
// the input's full scale if asked.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct ClapScene {
    int rate = 48000;
    double seconds = 1.0;        // kept frames
    std::int64_t start_rec = 0;  // frames before the kept ones
    std::int64_t onset = 12000;  // kept frame where the clap reaches the left microphone
    std::int64_t delay = 140;    // frames later on the right (negative: earlier)
    double gain_left = 1.0, gain_right = 0.4;
    double noise = 0.002;  // standard deviation of the background
    double echo = 0.0;     // level of the reflection relative to the clap
    double echo_ms = 7.0;  // the reflection's lag behind the clap
    double dc = 0.0;       // offset of the input
    double clip = 0.0;     // full scale: what lies beyond is flattened (0: nothing is)
};

inline std::vector<float> clap_burst(int rate, unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    const int length = rate / 25;  // 40 ms
    std::vector<float> c(std::size_t(length), 0.0f);
    double lp = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / rate;
        lp = 0.6 * lp + 0.4 * n(gen);
        c[std::size_t(i)] = float(0.5 * std::min(1.0, t / 0.0002) * std::exp(-t / 0.004) * lp);
    }
    return c;
}

// Interleaved frames (left, right, ...): start_rec + seconds × rate of them.
inline std::vector<float> stereo_clap(const ClapScene& s) {
    const std::int64_t frames = std::int64_t(s.seconds * s.rate) + s.start_rec;
    std::vector<float> out(std::size_t(frames * 2), 0.0f);
    const std::vector<float> c = clap_burst(s.rate);
    auto add = [&](int channel, std::int64_t at, double gain) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            const std::int64_t f = s.start_rec + at + std::int64_t(i);
            if (f >= 0 && f < frames) out[std::size_t(f * 2 + channel)] += float(gain * c[i]);
        }
    };
    const auto echo_at = std::int64_t(s.rate * s.echo_ms / 1000.0);
    add(0, s.onset, s.gain_left);
    add(1, s.onset + s.delay, s.gain_right);
    add(0, s.onset + echo_at, s.gain_left * s.echo);
    add(1, s.onset + s.delay + echo_at + 31, s.gain_right * s.echo);
    std::mt19937 gen(3);
    std::normal_distribution<double> n(0.0, 1.0);  // (a deviation of 0 is not allowed)
    for (float& v : out) {
        v += float(s.noise * n(gen) + s.dc);
        if (s.clip > 0.0) v = std::clamp(v, float(-s.clip), float(s.clip));
    }
    return out;
}
