// The live oscilloscope's trigger: rising crossings with hysteresis, nothing
// on noise alone, free running, and the same phase frame after frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/trigger.h"

namespace {

std::vector<float> sine_with_noise(std::int64_t n, double f, int rate, double amplitude,
                                   double noise_sd, unsigned seed, double phase = 0.0) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2 * std::numbers::pi * f * double(i) / rate + phase) +
                     noise_sd * noise(gen));
    return x;
}

TEST(Trigger, FiresAtTheLatestRisingCrossingOnceArmed) {
    // Rises through 0 at 10 and 30; the fall at 20 and the wobble about 0.5
    // after 30 (within the hysteresis) fire nothing.
    std::vector<float> x(40, -1.0f);
    for (int i = 10; i < 20; ++i) x[i] = 1.0f;
    for (int i = 30; i < 40; ++i) x[i] = (i % 2) ? 0.6f : 0.4f;
    Trigger t;
    const TriggerResult all = t.find(x.data(), 1, 40, {true, 0.0});
    ASSERT_TRUE(all.position);
    EXPECT_NEAR(*all.position, 29.5, 1.0);  // between samples 29 (-1) and 30 (0.4)
    const TriggerResult early = t.find(x.data(), 1, 25, {true, 0.0});
    ASSERT_TRUE(early.position);
    EXPECT_NEAR(*early.position, 9.5, 1.0);
    // A level the signal never goes below first can't arm.
    EXPECT_FALSE(t.find(x.data(), 1, 40, {true, -1.0}).position);
}

TEST(Trigger, NoiseRidingOnAnEdgeFiresOnce) {
    // A slow ramp through 0 with noise: one crossing only, near the ramp's own.
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<float> x(2000);
    for (int i = 0; i < 2000; ++i) x[i] = float(-1.0 + 2.0 * i / 2000.0 + noise(gen));
    Trigger t;
    const TriggerResult r = t.find(x.data(), 1, 2000, {true, 0.0});
    ASSERT_TRUE(r.position);
    EXPECT_NEAR(*r.position, 1000.0, 10.0);
}

TEST(Trigger, NothingOnNoiseAloneAndNothingWhenOff) {
    Trigger t;
    // The hiss of an idle microphone, well below -50 dB: the automatic level
    // doesn't fire on it.
    const auto hiss = sine_with_noise(4800, 0, 48000, 0.0, 0.0003, 11);
    const TriggerResult quiet = t.find(hiss.data(), 2400, 4800, {});
    EXPECT_FALSE(quiet.position);
    // Loud noise never reaching a level set above it.
    const auto noise = sine_with_noise(4800, 0, 48000, 0.0, 0.05, 12);
    EXPECT_FALSE(t.find(noise.data(), 2400, 4800, {true, 0.5}).position);
    // Free running: a clear tone, and no crossing looked for.
    const auto tone = sine_with_noise(4800, 440, 48000, 0.5, 0.0, 13);
    const TriggerResult off = t.find(tone.data(), 2400, 4800, {false, std::nullopt});
    EXPECT_FALSE(off.position);
    EXPECT_TRUE(t.find(tone.data(), 2400, 4800, {}).position);
}

TEST(Trigger, AutomaticLevelIsTheMeanOfTheRecentSamples) {
    std::vector<float> x = sine_with_noise(4800, 440, 48000, 0.3, 0.0, 1);
    for (float& v : x) v += 0.2f;  // an offset, as a cheap microphone gives
    Trigger t;
    const TriggerResult r = t.find(x.data(), 2400, 4800, {});
    EXPECT_NEAR(r.level, 0.2, 0.01);
    ASSERT_TRUE(r.position);
    // The crossing of the mean is where the sine rises through 0.
    const double period = 48000.0 / 440.0;
    const double phase = std::fmod(*r.position, period);
    EXPECT_LT(std::min(phase, period - phase), 0.05);
}

TEST(Trigger, NoisyToneStartsEveryFrameAtTheSamePhase) {
    // 440 Hz at 48 kHz with noise 20 dB below it: frames 60 times a second,
    // each looking at the last 50 ms, start within a sample of each other.
    // A low note's edge is slower, so the noise moves it by more samples (the
    // same small part of its period).
    struct Case {
        int rate;
        double f;
        double samples;
    };
    for (const Case c : {Case{48000, 440.0, 1.0}, Case{44100, 440.0, 1.0},
                         Case{48000, 1000.0, 1.0}, Case{48000, 123.4, 3.0}}) {
        const double amplitude = 0.5;
        const double noise_sd = amplitude / std::sqrt(2.0) / 10.0;  // SNR 20 dB
        const auto x = sine_with_noise(c.rate * 4, c.f, c.rate, amplitude, noise_sd, 7, 0.3);
        const double period = c.rate / c.f;
        Trigger t;
        std::vector<double> phases;
        const std::int64_t span = c.rate / 20;
        for (std::int64_t to = 2 * span; to < std::int64_t(x.size()); to += c.rate / 60) {
            // Samples after the search, as the frame's own, serve to place it.
            const std::int64_t after = std::min<std::int64_t>(span, std::int64_t(x.size()) - to);
            const TriggerResult r =
                t.find(x.data() + (to - 2 * span), span, 2 * span, {}, 2 * span + after);
            ASSERT_TRUE(r.position);
            phases.push_back(std::fmod(double(to - 2 * span) + *r.position, period));
        }
        double worst = 0;
        for (std::size_t k = 1; k < phases.size(); ++k) {
            double d = std::abs(phases[k] - phases[k - 1]);
            d = std::min(d, period - d);
            worst = std::max(worst, d);
        }
        EXPECT_LT(worst, c.samples) << c.rate << " Hz, tone " << c.f;
    }
}

TEST(Trigger, EdgeFitPlacesACleanCrossingBetweenSamples) {
    const int rate = 48000;
    for (double phase : {0.1, 0.37, 0.5, 0.83}) {
        // Rises through 0 at sample 200 - phase·... : the true time is known.
        const double f = 440.0;
        const double period = rate / f;
        const double t0 = 200.0 + phase;
        std::vector<float> x(400);
        for (int i = 0; i < 400; ++i)
            x[i] = float(0.8 * std::sin(2 * std::numbers::pi * (i - t0) / period));
        const auto c = static_cast<std::int64_t>(std::ceil(t0));
        EXPECT_NEAR(refine_crossing(x.data(), c, 0.0, 0.8, 0, 400), t0, 0.02) << phase;
    }
}

}  // namespace
