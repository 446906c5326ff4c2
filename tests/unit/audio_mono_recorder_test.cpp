/*
 * Runs a MonoRecorder against a FakeAudioDevice, which stands in for the microphone and can be
 * told to refuse, lose frames or end. A test scripts the fake, calls start(), hands over blocks
 * with deliver() as an audio callback would, and reads the samples, the error and the loss counts
 * from stop(). Faults that arise during a recording show first in device_lost(), which the tests
 * poll through eventually() because the recorder may notice them on another thread. The device is
 * declared before the recorder in each test, so it outlives the recorder that uses it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "audio/mono_recorder.h"
#include "audio/sound_file.h"
#include "support/fake_audio_device.h"

namespace {

using namespace std::chrono_literals;

const InputInfo kMicrophone{1, 0.03};

// Polls up to 400 times with 5 ms between, so it gives up after about two seconds at the earliest
// and returns as soon as the condition holds.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // One more look, for a condition that came true during the last sleep.
    return condition();
}

TEST(MonoRecorder, JoinsTheBlocksInArrivalOrder) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 44100), std::nullopt);
    EXPECT_TRUE(recorder.is_recording());
    EXPECT_TRUE(device.input_started());
    EXPECT_EQ(device.input_rate(), 44100);

    EXPECT_TRUE(device.deliver({1, 2, 3}));
    // The second block comes from a thread of its own, joined before the next deliver(), so blocks
    // never arrive from two threads at once and their order is certain.
    std::thread audio_thread([&] { device.deliver({4, 5}); });
    audio_thread.join();
    EXPECT_TRUE(device.deliver({6}));

    const RecordingResult result = recorder.stop();
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.samples, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(result.dropped_blocks, 0);
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_FALSE(device.input_open());
    // Once stop() has closed the stream, a late block must find no taker.
    EXPECT_FALSE(device.deliver({7}));
}

TEST(MonoRecorder, KeepsEverySampleOfALongRecordingFedByAnAudioThread) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 44100), std::nullopt);
    constexpr int kBlock = 512;
    // 3 * 44100 / 512 rounds down to 258 blocks, which is 132096 samples.
    constexpr int kBlocks = 3 * 44100 / kBlock;
    std::thread audio_thread([&] {
        std::vector<float> block(kBlock);
        int next = 0;
        for (int b = 0; b < kBlocks; ++b) {
            // Each sample holds its own index. A float is exact for whole numbers up to 2^24, far
            // above 132096, so a sample that is lost, doubled or out of place shows at its
            // position.
            for (float& v : block) v = static_cast<float>(next++);
            device.deliver(block);
            // The blocks come much faster than a real device would send them; a short pause at
            // every 64th lets the drain thread catch up, so that the ring does not fill.
            if (b % 64 == 0) std::this_thread::sleep_for(1ms);
        }
    });
    audio_thread.join();
    const RecordingResult result = recorder.stop();
    ASSERT_EQ(result.error, std::nullopt);
    ASSERT_EQ(result.samples.size(), static_cast<std::size_t>(kBlocks * kBlock));
    for (std::size_t i = 0; i < result.samples.size(); ++i) {
        ASSERT_EQ(result.samples[i], static_cast<double>(i));
    }
}

// A recording without a single sample is reported as an error, but stop() must still release the
// device as it does after a good one.
TEST(MonoRecorder, StopBeforeAnyBlockIsAFailureAndClosesTheStream) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 48000), std::nullopt);
    const RecordingResult result = recorder.stop();
    EXPECT_NE(result.error, std::nullopt);
    EXPECT_TRUE(result.samples.empty());
    EXPECT_FALSE(device.input_open());
    EXPECT_FALSE(recorder.is_recording());
}

// One way for start() to fail: `script` prepares the fake before the recorder sees it, and `name`
// becomes the end of the test's name.
struct StartFailure {
    const char* name;
    std::function<void(FakeAudioDevice&)> script;
};

class MonoRecorderStart : public ::testing::TestWithParam<StartFailure> {};

TEST_P(MonoRecorderStart, FailsAndLeavesNothingOpen) {
    FakeAudioDevice device;
    GetParam().script(device);
    MonoRecorder recorder;
    EXPECT_NE(recorder.start(device, 44100), std::nullopt);
    EXPECT_FALSE(recorder.is_recording());
    EXPECT_FALSE(device.input_open());
    EXPECT_NE(recorder.stop().error, std::nullopt);  // nothing to stop
}

// The first script leaves the fake as it was built, without an input. The other two set a
// microphone, so that the failure comes from the step they name and not from a missing device.
INSTANTIATE_TEST_SUITE_P(Failures, MonoRecorderStart,
                         ::testing::Values(StartFailure{"NoMicrophone", [](FakeAudioDevice&) {}},
                                           StartFailure{"OpenRefused",
                                                        [](FakeAudioDevice& d) {
                                                            d.set_input(kMicrophone);
                                                            d.set_fail_open(true);
                                                        }},
                                           StartFailure{"StartRefused",
                                                        [](FakeAudioDevice& d) {
                                                            d.set_input(kMicrophone);
                                                            d.set_fail_start(true);
                                                        }}),
                         [](const ::testing::TestParamInfo<StartFailure>& i) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ within the suite.
                             return std::string(i.param.name);
                         });

TEST(MonoRecorder, CanRecordAgainAfterAFailedStart) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    device.set_fail_start(true);
    MonoRecorder recorder;
    ASSERT_NE(recorder.start(device, 44100), std::nullopt);
    device.set_fail_start(false);
    // The second start uses the same recorder at another rate, so nothing of the failed attempt
    // may linger. 0.5 is exact in binary, which lets the samples be compared with equality below.
    ASSERT_EQ(recorder.start(device, 22050), std::nullopt);
    device.deliver({0.5f});
    const RecordingResult result = recorder.stop();
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.samples, (std::vector<double>{0.5}));
}

TEST(MonoRecorder, AStreamThatEndsByItselfIsALostDevice) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 44100), std::nullopt);
    device.deliver({1, 2, 3});
    device.lose_input();
    EXPECT_TRUE(eventually([&] { return recorder.device_lost(); }));
    const RecordingResult result = recorder.stop();
    EXPECT_NE(result.error, std::nullopt);
    EXPECT_EQ(result.samples, (std::vector<double>{1, 2, 3}));  // what came is kept
    EXPECT_FALSE(device.input_open());
}

TEST(MonoRecorder, ALostDeviceCountsTheBlocksThatCameJustBeforeItEnded) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 44100), std::nullopt);
    device.deliver({1, 2, 3});
    device.lose_input_after({4, 5});
    ASSERT_TRUE(eventually([&] { return recorder.device_lost(); }));
    // What the user is told is kept at the fault is what stop() hands over.
    EXPECT_EQ(recorder.frames_kept(), 5);
    EXPECT_EQ(recorder.stop().samples.size(), 5u);
}

TEST(MonoRecorder, BlocksThatStopComingAreALostDevice) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    RecorderOptions options;
    // Here the device never says that it ended; only the absence of blocks for this long reveals
    // it. 100 ms is well within the two seconds that eventually() waits.
    options.stall_timeout = 100ms;
    MonoRecorder recorder(options);
    ASSERT_EQ(recorder.start(device, 44100), std::nullopt);
    device.deliver({1, 2, 3});
    EXPECT_TRUE(eventually([&] { return recorder.device_lost(); }));
    const RecordingResult result = recorder.stop();
    EXPECT_NE(result.error, std::nullopt);
    EXPECT_EQ(result.samples, (std::vector<double>{1, 2, 3}));
}

TEST(MonoRecorder, BlocksThatFindTheRingFullBecomeSilenceWithoutBlockingTheCallback) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    RecorderOptions options;
    options.ring_seconds = 0.0;  // the smallest ring: 65536 samples
    // With no drain before stop(), the ring takes 65 blocks (65000 samples). The 536 places left
    // are too few for another block of 1000, so blocks 65 to 69 are refused whole.
    options.drain_period = 10s;  // the drain thread never wakes by itself
    // Long enough that a slow test run is not taken for a lost device, which would set an error.
    options.stall_timeout = 60s;
    MonoRecorder recorder(options);
    ASSERT_EQ(recorder.start(device, 8000), std::nullopt);
    std::vector<float> block(1000);
    for (int b = 0; b < 70; ++b) {
        // Each block is filled with its own number, so a value in the result tells which block it
        // came from.
        std::fill(block.begin(), block.end(), static_cast<float>(b));
        device.deliver(block);
    }
    const RecordingResult result = recorder.stop();
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.dropped_blocks, 70 - 65);
    EXPECT_EQ(result.lost_frames, 5000);
    // The length stays true: 70 blocks, the last five silent.
    ASSERT_EQ(result.samples.size(), 70000u);
    EXPECT_EQ(result.samples.front(), 0.0);
    EXPECT_EQ(result.samples[64999], 64.0);
    // The refused blocks held 65 to 69, so zeros here show that silence took their place.
    for (std::size_t i = 65000; i < 70000; ++i) ASSERT_EQ(result.samples[i], 0.0) << i;
}

TEST(MonoRecorder, FramesTheDeviceLostBecomeSilenceInTheirPlace) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    MonoRecorder recorder;
    ASSERT_EQ(recorder.start(device, 8000), std::nullopt);
    device.deliver({1, 2});
    device.deliver({3}, 4);  // an input overflow lost 4 frames before this block
    std::thread audio_thread([&] { device.deliver({5, 6}, 2); });
    audio_thread.join();
    const RecordingResult result = recorder.stop();
    ASSERT_EQ(result.error, std::nullopt);
    // Four zeros stand before the 3 and two before the 5: 5 samples delivered and 6 lost make 11.
    // Frames lost by the device count in lost_frames only; dropped_blocks is for blocks that the
    // ring refused.
    EXPECT_EQ(result.samples, (std::vector<double>{1, 2, 0, 0, 0, 0, 3, 0, 0, 5, 6}));
    EXPECT_EQ(result.lost_frames, 6);
    EXPECT_EQ(result.dropped_blocks, 0);
}

TEST(MonoRecorder, RunningOutOfMemoryEndsTheRecordingAndKeepsWhatFitted) {
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    RecorderOptions options;
    options.drain_period = 1ms;
    options.memory_limit_samples = 1000;
    MonoRecorder recorder(options);
    ASSERT_EQ(recorder.start(device, 8000), std::nullopt);
    // 1800 samples against a limit of 1000: the limit falls inside the second block, so what fits
    // of a block is kept instead of the block being thrown away whole.
    for (int i = 0; i < 3; ++i) device.deliver(std::vector<float>(600, 0.5f));
    // device_lost() turns true here although the device is still running: it also tells of a
    // recording that ended for want of memory.
    EXPECT_TRUE(eventually([&] { return recorder.device_lost(); }));
    const RecordingResult result = recorder.stop();
    EXPECT_NE(result.error, std::nullopt);
    EXPECT_EQ(result.samples, std::vector<double>(1000, 0.5));  // as much as fitted
    EXPECT_FALSE(device.input_open());
}

}  // namespace

namespace {

// The memory check of each growth counts what the stop will need for every
// sample the new room can hold: the floats, held while they become the
// sound's doubles, and the summary these are drawn from. Counting only the
// samples wanted at the growth let a recording that had just doubled its
// room fill it to beyond what the machine had.
TEST(MonoRecorder, TheStopNeverNeedsMoreThanTheMemoryThatWasThere) {
    constexpr std::uint64_t kRoom = 32 << 20;  // beyond the system's margin of 256 MiB
    FakeAudioDevice device;
    device.set_input(kMicrophone);
    RecorderOptions options;
    options.drain_period = 1ms;
    // A system with kRoom beyond its margin, less the floats written so far.
    const MonoRecorder* self = nullptr;
    // The recorder takes this function in its options, before it exists itself, so the function
    // reaches it through `self`, captured by reference. `self` must be set before start(), or a
    // call would go through a null pointer.
    options.available_memory = [&self] {
        const auto written = std::uint64_t(self->frames_kept()) * sizeof(float);
        return std::optional<std::uint64_t>((256 << 20) + kRoom - written);
    };
    MonoRecorder recorder(options);
    self = &recorder;
    ASSERT_EQ(recorder.start(device, 48000), std::nullopt);
    constexpr std::int64_t kBlock = 100'000;
    // The stop needs 4 + 8 + 1/4 = 12.25 bytes a sample, so kRoom is enough for about 2.74 million
    // samples. 32 blocks would be 3.2 million, so the recorder has to end by itself before the
    // loop does.
    for (std::int64_t b = 1; b <= 32 && !recorder.device_lost(); ++b) {
        device.deliver(std::vector<float>(kBlock, 0.25f));
        // Waiting for each block to be kept holds the made-up memory figure in step with what was
        // delivered, and leaves the ring empty for the next one.
        ASSERT_TRUE(eventually(
            [&] { return recorder.frames_kept() == b * kBlock || recorder.device_lost(); }));
    }
    const RecordingResult result = recorder.stop();
    const std::uint64_t kept = result.samples.size();
    // Keeping nothing would satisfy the limits below, so it is ruled out first.
    EXPECT_GT(kept, 0u);
    const std::uint64_t stop_needs = kept * sizeof(float) + kept * sizeof(double) + kept / 4;
    EXPECT_LE(stop_needs, kRoom) << kept << " samples kept";
    // The same limit again, with the program's own estimate for the sound in place of the sum
    // written out above.
    EXPECT_LE(kept * sizeof(float) + sound_memory_bytes(kept), kRoom);
}

}  // namespace
