// The sounds of the library shipped with the program: each one's spectrum
// peaks where a teacher comparing them expects it, so that a remade library
// can't silently swap a note for its octave.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line/analyse_command.h"

namespace {

struct ShippedSound {
    const char* file;
    // The peak must lie within 2 Hz of one of these frequencies.
    std::vector<double> peaks;
};

void PrintTo(const ShippedSound& s, std::ostream* os) { *os << s.file; }

std::vector<double> harmonics(double f0, int count) {
    std::vector<double> h;
    for (int k = 1; k <= count; ++k) h.push_back(k * f0);
    return h;
}

class LibrarySounds : public ::testing::TestWithParam<ShippedSound> {};

TEST_P(LibrarySounds, PeakWhereExpected) {
    const std::string path =
        std::string(VT_SOURCE_DATA_DIR) + "/Sonoth\xC3\xA8que/" + GetParam().file;
    std::ostringstream out, err;
    ASSERT_EQ(run_analyse({"--analyse", path}, out, err), 0) << err.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("channels: 1\nsamplerate: 44100\nframes: 132300\n"), std::string::npos)
        << text;
    const auto at = text.find("peak_hz: ");
    ASSERT_NE(at, std::string::npos) << text;
    const double peak = std::stod(text.substr(at + 9));
    bool found = false;
    for (double f : GetParam().peaks) found = found || std::abs(peak - f) <= 2.0;
    EXPECT_TRUE(found) << "peak at " << peak << " Hz";
}

// The vowels are sung by espeak-ng's French voice at about 96 Hz; their peak
// is a harmonic of it, as is the trumpet's of la3.
INSTANTIATE_TEST_SUITE_P(
    Shipped, LibrarySounds,
    ::testing::Values(
        ShippedSound{"diapason_la3.flac", {440}}, ShippedSound{"piano_la3.flac", {440}},
        ShippedSound{"guitare_la3.flac", {440}}, ShippedSound{"violon_la3.flac", {440}},
        ShippedSound{"flute_la3.flac", {440}}, ShippedSound{"clarinette_la3.flac", {440}},
        ShippedSound{"trompette_la3.flac", harmonics(440, 4)},
        ShippedSound{"orgue_la3.flac", {440}}, ShippedSound{"piano_la2.flac", {220}},
        ShippedSound{"piano_la4.flac", {880}},
        ShippedSound{"accord_do_majeur.flac", {261.63, 329.63, 392.0}},
        ShippedSound{"voix_a.flac", harmonics(96, 10)},
        ShippedSound{"voix_ou.flac", harmonics(96, 10)},
        ShippedSound{"battements.flac", {440, 444}}, ShippedSound{"son_complexe.flac", {220}}),
    [](const auto& info) {
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

}  // namespace
