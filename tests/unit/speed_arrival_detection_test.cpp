#include <gtest/gtest.h>

#include "speed/arrival_detection.h"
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
    s.delay = 2000;  // microphones about 14 m apart
    s.echo = 0.7;
    cas.push_back({"far apart, strong echo", s});
    s = Scene{};
    s.delay = 0;
    cas.push_back({"same time", s});
    s = Scene{};
    s.onset = 300;  // a clap right at the start
    cas.push_back({"early clap", s});

    for (const Cas& c : cas) {
        const std::vector<float> frames = record(c.scene);
        const auto a = find_arrivals(frames, c.scene.start_rec, c.scene.rate);
        ASSERT_TRUE(a) << c.nom;
        EXPECT_NEAR(double(a->channel[1] - a->channel[0]), double(c.scene.delay), 1.0) << c.nom;
        // Each onset lies where the clap starts to rise out of the noise.
        const double tolerance = c.scene.rate * 0.0003;
        EXPECT_NEAR(double(a->channel[0]), double(c.scene.onset), tolerance) << c.nom;
        EXPECT_NEAR(double(a->channel[1]), double(c.scene.onset + c.scene.delay), tolerance)
            << c.nom;
    }
}

TEST(SpeedArrivals, NoClearClapIsNoArrival) {
    Scene s;
    s.gain_left = s.gain_right = 0.0;
    EXPECT_FALSE(find_arrivals(record(s), 0, s.rate)) << "noise only";
    s.noise = 0.0;
    EXPECT_FALSE(find_arrivals(record(s), 0, s.rate)) << "silence";
    s = Scene{};
    s.gain_right = 0.0;
    EXPECT_FALSE(find_arrivals(record(s), 0, s.rate)) << "one channel silent";
    EXPECT_FALSE(find_arrivals({}, 0, 48000)) << "nothing recorded";
}
