#include <gtest/gtest.h>

#include <cmath>

#include "speed/arrival_detection.h"
#include "support/clap_recordings.h"
#include "support/synthetic_clap.h"

namespace {
using Scene = ClapScene;
std::vector<float> record(const Scene& s) { return stereo_clap(s); }
}  // namespace

TEST(SpeedArrivals, FindsBothArrivalsToOneSample) {
    struct Cas {
        const char* nom;
        Scene scene;
    };
    std::vector<Cas> cas;
    cas.push_back({"quiet room", Scene{}});
    Scene s;
    s.noise = 0.01;
    cas.push_back({"noisy room", s});
    s = Scene{};
    s.echo = 0.6;
    s.noise = 0.005;
    cas.push_back({"echoes", s});
    s = Scene{};
    s.delay = -140;  // the right microphone is nearer
    s.gain_left = 0.3;
    s.gain_right = 1.0;
    cas.push_back({"right first, left quieter", s});
    s = Scene{};
    s.rate = 384000;
    s.onset = 200000;
    s.delay = 1120;
    s.echo = 0.5;
    s.start_rec = 13363;
    s.noise = 0.004;
    cas.push_back({"384 kHz after the latency", s});
    s = Scene{};
    s.gain_right = 0.12;  // ten times quieter than the left
    s.noise = 0.003;
    s.echo = 0.3;
    cas.push_back({"large gain difference", s});
    s = Scene{};
    s.delay = 1400;  // microphones about 10 m apart, as far as a classroom allows
    s.echo = 0.7;
    cas.push_back({"far apart, strong echo", s});
    s = Scene{};
    s.onset = 300;  // a clap right at the start
    cas.push_back({"early clap", s});

    for (const Cas& c : cas) {
        const std::vector<float> frames = record(c.scene);
        const ArrivalReport a = find_arrivals(frames, c.scene.start_rec, c.scene.rate);
        ASSERT_EQ(a.status, ArrivalStatus::found) << c.nom;
        EXPECT_NEAR(double(a.arrivals.delay()), double(c.scene.delay), 1.0) << c.nom;
        // Each onset lies where the clap starts to rise out of the noise.
        const double tolerance = c.scene.rate * 0.0003;
        EXPECT_NEAR(double(a.arrivals.channel[0]), double(c.scene.onset), tolerance) << c.nom;
        EXPECT_NEAR(double(a.arrivals.channel[1]), double(c.scene.onset + c.scene.delay), tolerance)
            << c.nom;
    }
}

// Clipping flattens the clap and a reflection to the same level, and the
// loudest sample may then be the reflection's, tens of milliseconds later,
// reaching the microphones with another delay than the clap's own.
TEST(SpeedArrivals, ClippedClapWithALateReflectionAsLoud) {
    for (const double echo_ms : {30.0, 45.0, 60.0})
        for (const double dc : {0.0, 0.03}) {
            Scene s;
            s.echo = 0.9;
            s.echo_ms = echo_ms;
            s.dc = dc;
            s.clip = 0.06;
            s.gain_right = 0.5;
            const ArrivalReport a = find_arrivals(record(s), 0, s.rate);
            ASSERT_EQ(a.status, ArrivalStatus::found) << echo_ms << " ms, offset " << dc;
            EXPECT_NEAR(double(a.arrivals.delay()), double(s.delay), 1.0)
                << echo_ms << " ms, offset " << dc;
            EXPECT_NEAR(double(a.arrivals.channel[0]), double(s.onset), s.rate * 0.0003)
                << echo_ms << " ms, offset " << dc;
        }
}

// A clap in the first millisecond kept may have begun before it (during the
// input's latency, whose frames are dropped): its onset can't be told, and the
// span is proposed with a warning.
TEST(SpeedArrivals, AClapAtTheVeryStartIsSaid) {
    struct Cas {
        std::int64_t start_rec, onset;
        ArrivalStatus expected;
    };
    for (const Cas& c :
         {Cas{0, 0, ArrivalStatus::first_cut}, Cas{500, -100, ArrivalStatus::first_cut},
          Cas{0, 20, ArrivalStatus::first_cut}, Cas{0, 100, ArrivalStatus::found}}) {
        Scene s;
        s.start_rec = c.start_rec;
        s.onset = c.onset;
        const ArrivalReport a = find_arrivals(record(s), s.start_rec, s.rate);
        EXPECT_EQ(a.status, c.expected) << "clap at " << c.onset;
        EXPECT_TRUE(a.has_arrivals) << "clap at " << c.onset;
    }
}

TEST(SpeedArrivals, SameFrameOnBothIsSaid) {
    Scene s;
    s.delay = 0;
    const ArrivalReport a = find_arrivals(record(s), 0, s.rate);
    EXPECT_EQ(a.status, ArrivalStatus::simultaneous);
    ASSERT_TRUE(a.has_arrivals);
    EXPECT_NEAR(double(a.arrivals.channel[0]), double(s.onset), s.rate * 0.0003);
    EXPECT_EQ(a.arrivals.delay(), 0);
}

TEST(SpeedArrivals, NoClearClapIsNoArrival) {
    Scene s;
    s.gain_left = s.gain_right = 0.0;
    EXPECT_EQ(find_arrivals(record(s), 0, s.rate).status, ArrivalStatus::no_clap) << "noise only";
    s.noise = 0.0;
    EXPECT_EQ(find_arrivals(record(s), 0, s.rate).status, ArrivalStatus::no_clap) << "silence";
    s = Scene{};
    s.gain_right = 0.0;
    EXPECT_EQ(find_arrivals(record(s), 0, s.rate).status, ArrivalStatus::one_arrival)
        << "one channel silent";
    EXPECT_EQ(find_arrivals({}, 0, 48000).status, ArrivalStatus::no_clap) << "nothing recorded";
}

// A clap in digital silence, with nothing else recorded: its first non-zero
// frame is its arrival. So it is when clipping makes a reflection as loud as
// the clap: then the clap's own opening is all that is live before the peak.
TEST(SpeedArrivals, ClapOutOfDigitalSilence) {
    for (const double echo_ms : {0.0, 25.0, 40.0}) {
        Scene s;
        s.noise = 0.0;
        if (echo_ms > 0.0) {
            s.echo = 0.9;
            s.echo_ms = echo_ms;
            s.clip = 0.06;
        }
        const std::vector<float> frames = record(s);
        std::int64_t first = 0;
        while (frames[std::size_t(first * 2)] == 0.0f) ++first;
        const ArrivalReport a = find_arrivals(frames, 0, s.rate);
        ASSERT_EQ(a.status, ArrivalStatus::found) << "reflection at " << echo_ms << " ms";
        EXPECT_EQ(a.arrivals.channel[0], first) << "reflection at " << echo_ms << " ms";
        EXPECT_EQ(a.arrivals.delay(), s.delay) << "reflection at " << echo_ms << " ms";
    }
}

// The made-up classroom recordings, at the rates a card records and at the
// rates the speed screen asks a sound server for: within 2 samples at 48 kHz
// (42 µs) of the true delay wherever both arrivals are in the recording, and
// the right answer where they are not.
class ClassroomClaps : public ::testing::TestWithParam<ClapRecording> {};

TEST_P(ClassroomClaps, DelayWithinTwoSamplesAt48kHz) {
    const ClapRecording& r = GetParam();
    const ArrivalReport a = find_arrivals(render_clap(r), r.start_rec, r.rate);
    ASSERT_EQ(a.status, r.expected());
    EXPECT_EQ(a.second_clap, r.second_clap());
    const bool both_inside = r.arrival[0] < r.kept && r.arrival[1] < r.kept;
    if (r.expected() == ArrivalStatus::no_clap || r.expected() == ArrivalStatus::one_arrival ||
        r.expected() == ArrivalStatus::channels_disagree) {
        EXPECT_FALSE(a.has_arrivals);
        return;
    }
    ASSERT_EQ(a.has_arrivals, both_inside);
    // A clap begun before the kept frames has no onset to measure.
    if (r.expected() == ArrivalStatus::first_cut) return;
    const double error = double(a.arrivals.delay()) / r.rate - r.delay_s;
    EXPECT_LE(std::abs(error), 2.0 / 48000.0)
        << a.arrivals.delay() << " frames for " << r.delay_s * r.rate;
    // The span starts where the first clap starts: within a quarter of a
    // millisecond, or half of one through a resampler, whose filter rings
    // ahead of a sharp onset.
    EXPECT_NEAR(double(a.arrivals.first()) / r.rate, std::min(r.arrival_s[0], r.arrival_s[1]),
                r.made_at == r.rate ? 0.00025 : 0.0005);
}

INSTANTIATE_TEST_SUITE_P(Set, ClassroomClaps, ::testing::ValuesIn(clap_recordings()),
                         [](const auto& info) {
                             std::string n = std::to_string(info.index) + "_" + info.param.name();
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
