/*
 * Checks, against small tables worked out by hand, how a stereo recording is cut, laid out and
 * given a sampling rate. The latency frames come first in the buffer and are dropped: the start
 * index handed to prepare_traces and kept_channel counts whole frames, not floats. stereo() builds
 * the buffers, left channel at even positions. prepare_traces rewrites its buffer in place, so
 * each layout case builds a new one and compares it with the source channels.
 */
#include <gtest/gtest.h>

#include <set>

#include "speed/acquisition_math.h"
#include "speed/acquisition_rate.h"

TEST(SpeedAcquisitionFrames, TruncatesFramesAndKeptStartFromOneLatency) {
    struct Cas {
        double duree, latence;
        int rate;
        std::int64_t total, start, kept;
    };
    // Total and start are each cut down to whole frames: 2.0348 s at 384000 Hz is 781363.2, so
    // 781363, and 0.0348 s is 13363.2, so 13363. Their difference is the 768000 frames of the 2 s
    // asked for.
    const Cas cas[] = {
        {2, 0.18, 48000, 104640, 8640, 96000},
        {2, 0.0, 44100, 88200, 0, 88200},
        {2, 0.0348, 384000, 781363, 13363, 768000},
        {2, 0.01, 11025, 22160, 110, 22050},
    };
    for (const Cas& c : cas) {
        const AcquisitionFrames f = acquisition_frames(c.duree, c.latence, c.rate);
        EXPECT_EQ(f.total, c.total) << c.rate << " " << c.latence;
        EXPECT_EQ(f.start_rec, c.start) << c.rate << " " << c.latence;
        EXPECT_EQ(f.kept(), c.kept) << c.rate << " " << c.latence;
    }
}

namespace {

// Interleaved frames from two channels of equal length.
std::vector<float> stereo(const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<float> out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

}  // namespace

TEST(SpeedTraceLayout, RolesOffsetAndMeansFollowTheKeptFrames) {
    struct Cas {
        const char* nom;
        std::vector<float> gauche, droite;
        std::int64_t start;
        int canal_micro2;
        double d, mean1, mean2;
    };
    // The offset is 1.05 times the sum of Micro 2's maximum, taken before its mean is removed, and
    // the size of Micro 1's minimum. In "larger left", span 0.5 + 0.2 = 0.7 beats 0.3, so Micro 2
    // is channel 1 and the offset is (0.2 + 0.2) × 1.05 = 0.42.
    const Cas cas[] = {
        // Equal spans: channel 1 is Micro 1.
        {"zeros", {0, 0, 0}, {0, 0, 0}, 0, 0, 0.0, 0.0, 0.0},
        {"larger left", {-0.2f, 0.5f}, {-0.1f, 0.2f}, 0, 1, 0.42, 0.15, 0.05},
        {"larger right", {-0.1f, 0.2f}, {-0.2f, 0.5f}, 0, 0, 0.42, 0.15, 0.05},
        // The dropped frames count for nothing, however loud.
        {"latency dropped", {9, -0.1f, 0.2f}, {-9, -0.2f, 0.5f}, 1, 0, 0.42, 0.15, 0.05},
        // All positive: span 0.3 + 0.1 = 0.4 beats 0.35.
        {"positive span", {0.1f, 0.3f}, {0.0f, 0.35f}, 0, 1, (0.35 + 0.1) * 1.05, 0.2, 0.175},
    };
    for (const Cas& c : cas) {
        std::vector<float> frames = stereo(c.gauche, c.droite);
        const auto t = prepare_traces(frames, c.start);
        ASSERT_TRUE(t) << c.nom;
        EXPECT_EQ(t->canal_micro2, c.canal_micro2) << c.nom;
        EXPECT_NEAR(t->offset, c.d, 1e-6) << c.nom;
        EXPECT_NEAR(t->mean_micro1, c.mean1, 1e-6) << c.nom;
        EXPECT_NEAR(t->mean_micro2, c.mean2, 1e-6) << c.nom;
        // Micro 2's kept frames lost their mean; Micro 1 and dropped frames did not.
        const auto& m2 = c.canal_micro2 == 0 ? c.gauche : c.droite;
        const auto& m1 = c.canal_micro2 == 0 ? c.droite : c.gauche;
        for (std::size_t i = 0; i < m2.size(); ++i) {
            const bool kept = std::int64_t(i) >= c.start;
            EXPECT_NEAR(frames[2 * i + c.canal_micro2], kept ? m2[i] - c.mean2 : m2[i], 1e-6);
            // 1 - canal_micro2 is the other channel, so this reads Micro 1 in the same frame.
            EXPECT_FLOAT_EQ(frames[2 * i + 1 - c.canal_micro2], m1[i]);
        }
    }
}

TEST(SpeedTraceLayout, SpanAddsTheSizeOfTheSmallestSample) {
    std::vector<float> frames = stereo({0.1f, 0.3f, 0.2f}, {0, 0, 0});
    // 0.3 + 0.1, where maximum minus minimum would give 0.2.
    EXPECT_NEAR(channel_stats(frames, 0, 0).span(), 0.4, 1e-7);
}

TEST(SpeedTraceLayout, NoKeptFrameIsNoLayoutAndChangesNothing) {
    std::vector<float> frames = stereo({1, 2}, {3, 4});
    const std::vector<float> avant = frames;
    // Start 2 equals the frame count, so nothing is left to measure.
    EXPECT_FALSE(prepare_traces(frames, 2));
    EXPECT_EQ(frames, avant);
}

TEST(SpeedTraceLayout, KeptChannelScalesAndShifts) {
    const std::vector<float> frames = stereo({5, 1, 2}, {6, 3, -4});
    EXPECT_EQ(kept_channel(frames, 1, 1), (std::vector<double>{3, -4}));
    EXPECT_EQ(kept_channel(frames, 1, 1, 10), (std::vector<double>{30, -40}));
    // The start frame comes before the channel: from frame 1, channel 0 holds 1 and 2, each raised
    // by 0.5.
    EXPECT_EQ(kept_channel(frames, 1, 0, 1, 0.5), (std::vector<double>{1.5, 2.5}));
}

TEST(SpeedAcquisitionRate, FallsBackToTheLargestRateTheInputTakesInStereo) {
    struct Cas {
        const char* nom;
        int prefere;
        std::set<int> stereo;
        std::optional<int> attendu;
    };
    // Left unsorted on purpose of the third case: with 32000 and 44100 accepted, taking the last
    // match would give 32000. Taking the first would give 8000 in the second case.
    const std::vector<int> probe = {8000, 44100, 32000, 48000, 96000, 192000};
    const Cas cas[] = {
        {"preferred accepted", 192000, {44100, 192000}, 192000},
        {"largest accepted below", 192000, {8000, 44100, 48000}, 48000},
        {"order of the probe does not matter", 192000, {32000, 44100}, 44100},
        {"none", 192000, {}, std::nullopt},
        {"only rates outside the list", 192000, {22050}, std::nullopt},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(
            choose_acquisition_rate(c.prefere, probe, [&](int r) { return c.stereo.count(r) > 0; }),
            c.attendu)
            << c.nom;
    }
}
