// The sounds of the library shipped with the program. A note's pitch is its
// fundamental, the base of its harmonic series, which need not be its strongest
// partial: each pitched sound must have its series start where its title says,
// so that a remade library can't silently swap a note for its octave. The
// sounds that are not one pitch (a chord, beats) must peak on one of their
// tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/signal_conditioning.h"
#include "analysis/spectrum.h"
#include "app/command_line/analyse_command.h"
#include "audio/sound_file.h"

namespace {

struct ShippedSound {
    const char* file;
    double fundamental;  // Hz, 0 for a sound that is not one pitch
    double tolerance;    // Hz, around the fundamental
    // Without a fundamental: the spectrum's peak within 2 Hz of one of these.
    std::vector<double> peaks = {};
};

void PrintTo(const ShippedSound& s, std::ostream* os) { *os << s.file; }

// The base of the harmonic series of the strongest partial (between 50 Hz and
// 5 kHz): the lowest f = strongest / n (n = 1 .. 8) near which (within 3 %: a
// sung vowel's pitch wanders) the spectrum reaches `floor` of the strongest.
double fundamental_of(const Spectrum& s, double floor) {
    const auto& m = s.magnitudes;
    const auto bin = [&](double hz) {
        return std::clamp<std::int64_t>(std::int64_t(hz / s.frequency_step), 0,
                                        std::int64_t(m.size()) - 1);
    };
    std::int64_t top = bin(50.0);
    for (std::int64_t k = top; k <= bin(5000.0); ++k)
        if (m[std::size_t(k)] > m[std::size_t(top)]) top = k;
    const double strongest = m[std::size_t(top)];
    // The strongest partial's frequency, refined on a parabola.
    const double a = m[std::size_t(top - 1)], c = m[std::size_t(top + 1)];
    const double f_top =
        (double(top) + (a - c) / (2.0 * (a - 2.0 * strongest + c))) * s.frequency_step;
    for (int n = 12; n >= 2; --n) {
        const double f = f_top / n;
        double level = 0.0;
        for (std::int64_t k = bin(0.97 * f); k <= bin(1.03 * f); ++k)
            level = std::max(level, m[std::size_t(k)]);
        if (f >= 40.0 && level >= floor * strongest) return f;
    }
    return f_top;
}

class LibrarySounds : public ::testing::TestWithParam<ShippedSound> {};

TEST_P(LibrarySounds, PitchWhereTheTitleSays) {
    const ShippedSound& sound = GetParam();
    const std::string path = std::string(VT_SOURCE_DATA_DIR) + "/Sonoth\xC3\xA8que/" + sound.file;
    // Read as the program reads it, and its spectrum as the program shows it.
    std::ostringstream out, err;
    ASSERT_EQ(run_analyse({"--analyse", path}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("channels: 1\nsamplerate: 44100\nframes: 132300\n"), std::string::npos)
        << out.str();
    SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    condition_signal(*d.samples, d.samplerate);
    const Spectrum s = compute_spectrum(*d.samples, d.samplerate);
    ASSERT_FALSE(s.empty());

    if (sound.fundamental > 0) {
        // Down to -30 dB: a sub-octave stop or a weak fundamental shows.
        const double f0 = fundamental_of(s, 0.1);
        EXPECT_NEAR(f0, sound.fundamental, sound.tolerance);
        return;
    }
    const double peak = s.peak_frequency();
    bool found = false;
    for (double f : sound.peaks) found = found || std::abs(peak - f) <= 2.0;
    EXPECT_TRUE(found) << "peak at " << peak << " Hz";
}

// The vowels are sung by espeak-ng's French voice at about 96 Hz.
INSTANTIATE_TEST_SUITE_P(
    Shipped, LibrarySounds,
    ::testing::Values(
        ShippedSound{"diapason_la3.flac", 440, 2}, ShippedSound{"piano_la3.flac", 440, 2},
        ShippedSound{"guitare_la3.flac", 440, 2}, ShippedSound{"violon_la3.flac", 440, 2},
        ShippedSound{"flute_la3.flac", 440, 2}, ShippedSound{"clarinette_la3.flac", 440, 2},
        ShippedSound{"trompette_la3.flac", 440, 2}, ShippedSound{"orgue_la3.flac", 440, 2},
        ShippedSound{"piano_la2.flac", 220, 2}, ShippedSound{"piano_la4.flac", 880, 2},
        ShippedSound{"voix_a.flac", 96, 8}, ShippedSound{"voix_ou.flac", 96, 8},
        ShippedSound{"son_complexe.flac", 220, 2},
        ShippedSound{"accord_do_majeur.flac", 0, 0, {261.63, 329.63, 392.0}},
        ShippedSound{"battements.flac", 0, 0, {440, 444}}),
    [](const auto& info) {
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

}  // namespace
