/*
 * Plays samples through a Player on a FakeAudioDevice, which notes what it was given to play.
 * start() returns while the sound is still playing and wait() blocks until it ends, so another
 * thread can call stop() in between; play() is the one call for both. Errors come back as a value,
 * and std::nullopt means success.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/fake_audio_device.h"
#include "audio/player.h"

namespace {

TEST(Player, PlaysTheSamplesAsFloatsAtTheRate) {
    FakeAudioDevice device;
    Player player(device);
    const std::vector<double> samples = {0.0, 0.5, -1.0};
    ASSERT_EQ(player.play(samples.data(), 3, 10000), std::nullopt);
    const auto played = device.played();
    ASSERT_EQ(played.size(), 1u);
    // These values are exact as floats, so the conversion from double can be checked with
    // equality.
    EXPECT_EQ(played[0].samples, (std::vector<float>{0.0f, 0.5f, -1.0f}));
    EXPECT_EQ(played[0].rate, 10000);
}

TEST(Player, StopFromAnotherThreadEndsTheWait) {
    FakeAudioDevice device;
    device.set_block_playback_until_stopped(true);
    Player player(device);
    const std::vector<double> samples(1000, 0.1);
    ASSERT_EQ(player.start(samples.data(), 1000, 44100), std::nullopt);
    EXPECT_TRUE(device.playing());
    std::thread stopper([&] { player.stop(); });
    player.wait();  // would block for ever without the stop
    stopper.join();
    EXPECT_FALSE(device.playing());
}

TEST(Player, AnEmptyRangeEndsAtOnce) {
    FakeAudioDevice device;
    // The fake would hold any playback until a stop that never comes here, so waiting on the
    // device for an empty range would hang this test.
    device.set_block_playback_until_stopped(true);
    Player player(device);
    EXPECT_EQ(player.play(nullptr, 0, 44100), std::nullopt);
}

TEST(Player, ReportsAPlaybackThatCannotStart) {
    FakeAudioDevice device;
    device.set_fail_play(true);
    Player player(device);
    const std::vector<double> samples(10, 0.1);
    EXPECT_NE(player.play(samples.data(), 10, 44100), std::nullopt);
    EXPECT_NE(Player(device).start(std::vector<float>(10), 0), std::nullopt);
}

}  // namespace
