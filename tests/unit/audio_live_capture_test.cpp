// The live view's capture: the history of the last seconds, exact and
// contiguous however it wraps, lost frames kept as silence, capture times,
// and a lost or stalled device seen.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "audio/live_capture.h"
#include "support/fake_audio_device.h"

namespace {

using namespace std::chrono_literals;

std::vector<float> ramp_from(float start, int n) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

class LiveCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { device.set_input(InputInfo{1, 0.03}); }
    FakeAudioDevice device;
};

TEST_F(LiveCaptureTest, KeepsTheLastSecondsInOrderHoweverTheHistoryWraps) {
    // 1000 Hz, a history of 0.1 s: 100 samples.
    LiveCapture capture({.history_seconds = 0.1, .ring_seconds = 1.0});
    ASSERT_EQ(capture.start(device, 1000), std::nullopt);
    EXPECT_TRUE(device.input_started());
    float next = 0;
    for (int block : {30, 70, 45, 99, 1, 64}) {
        ASSERT_TRUE(device.deliver(ramp_from(next, block)));
        next += float(block);
        capture.pull();
        EXPECT_EQ(capture.end(), std::int64_t(next));
        EXPECT_EQ(capture.begin(), std::max<std::int64_t>(0, std::int64_t(next) - 100));
        // The whole history, read in one piece, is the last samples fed.
        const float* h = capture.samples(capture.begin());
        for (std::int64_t i = 0; i < capture.end() - capture.begin(); ++i)
            ASSERT_EQ(h[i], float(capture.begin() + i)) << "at " << i << " after " << next;
    }
    EXPECT_EQ(capture.stop(), std::nullopt);
    EXPECT_FALSE(device.input_open());
}

TEST_F(LiveCaptureTest, LostFramesAndAFullRingBecomeSilenceOfTheirLength) {
    // A ring of 2^14 frames at least: a block that can't fit is dropped.
    LiveCapture capture({.history_seconds = 2.0, .ring_seconds = 0.0});
    ASSERT_EQ(capture.start(device, 10000), std::nullopt);
    ASSERT_TRUE(device.deliver(std::vector<float>(10, 1.0f)));
    ASSERT_TRUE(device.deliver(std::vector<float>(5, 2.0f), 7));  // 7 lost before it
    ASSERT_TRUE(device.deliver(std::vector<float>(16380, 3.0f)));  // finds the ring full
    capture.pull();
    ASSERT_TRUE(device.deliver(std::vector<float>(4, 4.0f)));  // after the silence owed
    capture.pull();
    EXPECT_EQ(capture.dropped_blocks(), 1);
    EXPECT_EQ(capture.end(), 10 + 7 + 5 + 16380 + 4);
    const float* h = capture.samples(0);
    EXPECT_EQ(h[9], 1.0f);
    EXPECT_EQ(h[10], 0.0f);
    EXPECT_EQ(h[16], 0.0f);
    EXPECT_EQ(h[17], 2.0f);
    EXPECT_EQ(h[22], 0.0f);
    EXPECT_EQ(h[22 + 16379], 0.0f);
    EXPECT_EQ(h[22 + 16380], 4.0f);
}

TEST_F(LiveCaptureTest, TellsWhenEachSampleWasCaptured) {
    LiveCapture capture;
    ASSERT_EQ(capture.start(device, 1000), std::nullopt);
    const auto t0 = LiveCapture::Clock::now();
    const std::vector<float> block(100, 0.5f);
    ASSERT_TRUE(device.deliver_at(block.data(), 100, t0));
    ASSERT_TRUE(device.deliver_at(block.data(), 100, t0 + 100ms));
    capture.pull();
    ASSERT_TRUE(capture.capture_time(150));
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(*capture.capture_time(150) - t0),
              150ms);
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(*capture.capture_time(0) - t0), 0ms);
}

TEST_F(LiveCaptureTest, SeesADeviceGoneOrStalled) {
    {
        LiveCapture capture({.stall_timeout = 10000ms});
        ASSERT_EQ(capture.start(device, 8000), std::nullopt);
        EXPECT_FALSE(capture.device_lost());
        device.lose_input();
        EXPECT_TRUE(capture.device_lost());
        capture.stop();
    }
    LiveCapture capture({.stall_timeout = 50ms});
    ASSERT_EQ(capture.start(device, 8000), std::nullopt);
    ASSERT_TRUE(device.deliver(std::vector<float>(80, 0.1f)));
    EXPECT_FALSE(capture.device_lost());
    std::this_thread::sleep_for(80ms);  // the stall itself: no block for longer than the timeout
    EXPECT_TRUE(capture.device_lost());
    capture.stop();
}

TEST_F(LiveCaptureTest, AFailedStartLeavesNothingOpen) {
    device.set_fail_start(true);
    LiveCapture capture;
    EXPECT_NE(capture.start(device, 48000), std::nullopt);
    EXPECT_FALSE(device.input_open());
    EXPECT_FALSE(capture.running());
}

TEST(LiveCaptureMemory, IsTheHistoryTwiceOverAndTheRing) {
    // 10 s at 48 kHz kept twice (so that any run is contiguous), a second
    // of ring rounded up to a power of two: about 4 MB, whatever the length.
    const std::size_t bytes = LiveCapture::memory_bytes(48000);
    EXPECT_EQ(bytes, 2 * 480000 * 4 + 65536 * 4 + 1024 * 16);
    EXPECT_LT(LiveCapture::memory_bytes(384000), 40u << 20);
}

}  // namespace
