// The live view's spectrum: its length, its window, and its peak readout.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/live_spectrum.h"

namespace {

// For a given rate, just one power of two n satisfies rate / 2 <= n < rate, so the three checks
// together fix the length: 4096 at 8000 Hz (0.512 s), 32768 at 44100 Hz (0.743 s).
TEST(LiveSpectrum, LastsHalfASecondToASecond) {
    for (int rate : {8000, 11025, 44100, 48000, 96000, 192000, 384000}) {
        const std::int64_t n = LiveSpectrum::length_for(rate);
        EXPECT_EQ(n & (n - 1), 0) << rate;
        EXPECT_GE(double(n) / rate, 0.5) << rate;
        EXPECT_LT(double(n) / rate, 1.0) << rate;
    }
}

TEST(LiveSpectrum, PeakOfANoisyToneIsWithinItsBin) {
    struct Case {
        int rate;
        double f;
        double offset;  // a DC offset, as a cheap microphone gives
    };
    // The offset of 0.3 is the hard case: left in, it would put 0.3 n at bin 0 against 0.5 n / 2 =
    // 0.25 n for the tone, and the peak would read 0 Hz.
    for (const Case c : {Case{48000, 440.0, 0.0}, Case{44100, 440.0, 0.3}, Case{48000, 1234.5, 0.0},
                         Case{8000, 261.63, -0.2}}) {
        const std::int64_t n = LiveSpectrum::length_for(c.rate);
        std::mt19937 gen(5);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, and a tenth of that is 20
        // dB below it.
        std::normal_distribution<double> noise(0.0, 0.5 / std::sqrt(2.0) / 10.0);  // SNR 20 dB
        std::vector<float> x(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
            x[i] = float(c.offset + 0.5 * std::sin(2 * std::numbers::pi * c.f * i / c.rate) + noise(gen));
        LiveSpectrum s(n, c.rate);
        LiveSpectrumResult r;
        s.compute(x.data(), r);
        EXPECT_EQ(r.magnitudes.size(), std::size_t(n / 2 + 1));
        EXPECT_DOUBLE_EQ(r.bin_hz, double(c.rate) / n);
        EXPECT_NEAR(r.peak_hz, c.f, r.bin_hz / 2) << c.rate << " " << c.f;
        // The magnitudes come out scaled to their largest.
        EXPECT_FLOAT_EQ(*std::max_element(r.magnitudes.begin(), r.magnitudes.end()), 1.0f);
    }
}

TEST(LiveSpectrum, SilenceHasNoPeak) {
    LiveSpectrum s(4096, 8000);
    const std::vector<float> silence(4096, 0.25f);  // a constant is silence once centred
    LiveSpectrumResult r;
    s.compute(silence.data(), r);
    EXPECT_EQ(r.peak_hz, 0.0);
}

}  // namespace
