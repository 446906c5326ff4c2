// The recording's meter: the peak and the frames that the audio thread hands
// to the window's clock and level bar, and the arithmetic of their display.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "audio/input_meter.h"
#include "audio/mono_recorder.h"
#include "support/fake_audio_device.h"

TEST(InputMeter, BlockPeakIsTheLargestMagnitude) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cas {
        std::vector<float> bloc;
        float pic;
    };
    const Cas cas[] = {
        {{}, 0.0f},
        {{0.1f, -0.5f, 0.3f}, 0.5f},
        {{-1.0f}, 1.0f},
        {{nan, 0.25f, nan}, 0.25f},  // what is not a number counts for nothing
        {{0.0f, -0.0f}, 0.0f},
        {{1.5f, -2.0f}, 2.0f},  // beyond full scale, as float inputs may give
    };
    for (const Cas& c : cas)
        EXPECT_EQ(block_peak(c.bloc.data(), std::int64_t(c.bloc.size())), c.pic);
}

TEST(InputMeter, LevelInDecibelsBelowFullScale) {
    struct Cas {
        float pic;
        double db;
    };
    const Cas cas[] = {{1.0f, 0.0},     {0.5f, -6.020599913279624}, {0.1f, -20.0},
                       {0.001f, -60.0}, {0.0001f, -60.0},  // below the floor
                       {0.0f, -60.0},   {2.0f, 6.020599913279624}};
    for (const Cas& c : cas) EXPECT_NEAR(peak_dbfs(c.pic), c.db, 1e-5) << c.pic;
    EXPECT_NEAR(peak_dbfs(0.0f, -90.0), -90.0, 1e-12);

    EXPECT_TRUE(reaches_full_scale(1.0f));
    EXPECT_TRUE(reaches_full_scale(32767.0f / 32768.0f));  // a clipped 16-bit input
    EXPECT_FALSE(reaches_full_scale(32766.0f / 32768.0f));
    EXPECT_FALSE(reaches_full_scale(0.9f));
}

TEST(InputMeter, ElapsedTimeReadsLikeAClock) {
    struct Cas {
        std::int64_t frames;
        int rate;
        const char* texte;
    };
    const Cas cas[] = {
        {0, 48000, "0:00"},
        {47999, 48000, "0:00"},
        {48000, 48000, "0:01"},
        {59 * 44100 + 44099, 44100, "0:59"},
        {60 * 44100, 44100, "1:00"},
        {725 * 8000, 8000, "12:05"},
        {7500LL * 384000, 384000, "125:00"},
        {1000, 0, "0:00"},
        {-5, 48000, "0:00"},
    };
    for (const Cas& c : cas) EXPECT_EQ(elapsed_text(c.frames, c.rate), c.texte) << c.frames;
}

TEST(InputMeter, SaturationStaysShownForItsHoldAfterTheLastClippedPeak) {
    SaturationHold hold(1000);
    EXPECT_FALSE(hold.update(0.5f, 0));
    EXPECT_TRUE(hold.update(1.0f, 100));  // a clipped clap
    EXPECT_TRUE(hold.update(0.1f, 200));
    EXPECT_TRUE(hold.update(0.1f, 1099));
    EXPECT_FALSE(hold.update(0.1f, 1100));
    EXPECT_TRUE(hold.update(1.0f, 1200));  // clipped again
    EXPECT_TRUE(hold.update(1.0f, 2100));  // and again: the hold starts over
    EXPECT_TRUE(hold.update(0.0f, 3099));
    EXPECT_FALSE(hold.update(0.0f, 3100));
}

TEST(InputMeter, NoPeakIsLostBetweenTheAudioThreadAndTheReader) {
    // The audio thread adds blocks while the reader takes the peak again and
    // again: the largest peak taken is the largest sent, every peak taken was
    // sent, and every frame is counted.
    InputMeter meter;
    constexpr int kBlocks = 200000, kBlock = 64;
    std::vector<float> peaks(kBlocks);
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(0.0f, 0.9f);
    for (float& p : peaks) p = u(gen);
    peaks[kBlocks / 3] = 0.95f;  // the loudest, once
    std::atomic<bool> done{false};
    std::vector<float> taken;
    std::thread reader([&] {
        while (!done.load())
            if (const float p = meter.take_peak(); p != 0.0f) taken.push_back(p);
    });
    std::vector<float> block(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
        std::fill(block.begin(), block.end(), 0.0f);
        block[std::size_t(b % kBlock)] = (b % 2 ? -1.0f : 1.0f) * peaks[std::size_t(b)];
        meter.add_block(block.data(), kBlock, b % 1000 == 0 ? 5 : 0);
    }
    done = true;
    reader.join();
    // What the reader had not taken yet (nothing, when it took the last block).
    if (const float last = meter.take_peak(); last != 0.0f) taken.push_back(last);
    EXPECT_EQ(*std::max_element(taken.begin(), taken.end()), 0.95f);
    std::sort(peaks.begin(), peaks.end());
    for (const float t : taken) {
        ASSERT_TRUE(std::binary_search(peaks.begin(), peaks.end(), t)) << t;
    }
    EXPECT_EQ(meter.frames(), std::int64_t(kBlocks) * kBlock + 200 * 5);
    EXPECT_EQ(meter.take_peak(), 0.0f);  // taken: the count started again
}

TEST(InputMeter, RecorderFeedsItsMeterWhileRecordingOnly) {
    FakeAudioDevice device;
    device.set_input(InputInfo{1, 0.03});
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 48000), std::nullopt);
    const std::shared_ptr<InputMeter> meter = recorder.meter();
    ASSERT_TRUE(meter);
    EXPECT_TRUE(device.deliver({0.25f, -0.5f, 0.125f}));
    EXPECT_TRUE(device.deliver({0.1f, 0.2f}, 4));  // after 4 lost frames
    EXPECT_EQ(meter->frames(), 9);
    EXPECT_EQ(meter->take_peak(), 0.5f);
    EXPECT_EQ(meter->take_peak(), 0.0f);
    const RecordingResult result = recorder.stop();
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.samples.size(), 9u);  // the lost frames as silence
    EXPECT_FALSE(device.deliver({1.0f}));
    EXPECT_EQ(meter->frames(), 9);  // the meter outlives the recording
    EXPECT_EQ(meter->take_peak(), 0.0f);

    // A new recording has a meter of its own.
    ASSERT_EQ(recorder.start(device, 48000), std::nullopt);
    EXPECT_NE(recorder.meter(), meter);
    EXPECT_EQ(recorder.meter()->frames(), 0);
    recorder.stop();
}
