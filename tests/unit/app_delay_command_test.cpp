// vel_turi --delai FILE: the proposal button's analysis on a stereo file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/command_line/command_line.h"
#include "app/command_line/delay_command.h"
#include "app/startup.h"
#include "support/clap_recordings.h"
#include "unit/sound_file_test_files.h"

namespace {

// What one run gave: its status, the text of both streams, and the output's "name: value" lines
// split into a map.
struct Result {
    int status;
    std::string out, err;
    std::map<std::string, std::string> fields;
};

// Runs the command in this process and captures its streams. If the command line gave no status,
// as for a window launch, -1 stands in and matches none of the expected values.
Result delay_of(const std::string& path) {
    std::ostringstream out, err;
    const std::vector<std::string> args = {"--delai", path};
    Result r;
    // Through the command line, as the program reads it.
    r.status = lancer_sans_fenetre(lire_ligne_de_commande(args), args, out, err).value_or(-1);
    r.out = out.str();
    r.err = err.str();
    std::istringstream lines(r.out);
    // The split is at the first ": ", so a value that contains one, such as a path, stays whole.
    // Lines without it are left out of the map but remain in out.
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) r.fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return r;
}

// The rendered samples are interleaved, two per frame: channel 1 of frame 2 is at 2 * 2 + 1 = 5.
// The buffer must therefore hold twice start_rec + kept samples.
bool write(const std::string& path, int format, const ClapRecording& r) {
    const std::vector<float> frames = render_clap(r);
    return write_test_sound(path, format, 2, r.rate, r.start_rec + r.kept,
                            [&](std::int64_t i, int c) { return frames[std::size_t(i * 2 + c)]; });
}

// The conditions are bit flags joined with |, and 0 asks for none of them.
struct FileCase {
    const char* name;
    unsigned conditions;
    int rate;
    int format;
};

class DelayCommand : public ::testing::TestWithParam<FileCase> {};

TEST_P(DelayCommand, PrintsBothArrivalsAndTheDelay) {
    TempDir dir;
    const FileCase& c = GetParam();
    const ClapRecording r = clap_recording(c.conditions, c.rate);
    const std::string path =
        dir.file(std::string("clap.") + (c.format & SF_FORMAT_FLAC ? "flac" : "wav"));
    ASSERT_TRUE(write(path, c.format, r));

    const Result d = delay_of(path);
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "");
    // The near microphone, the louder one, is Micro 1.
    const int micro1 = r.delay >= 0 ? 0 : 1;
    // The recording's arrivals are counted from start_rec, while the command prints frames of the
    // file, hence the sum. When channel 1 is Micro 1, a2 takes the arrival of channel 0.
    const std::int64_t a1 = r.start_rec + r.arrival[micro1];
    const std::int64_t a2 = r.start_rec + r.arrival[1 - micro1];
    // at() throws when a field is missing, which fails the test instead of comparing with an empty
    // text.
    EXPECT_EQ(d.fields.at("file"), path);
    EXPECT_EQ(d.fields.at("samplerate"), std::to_string(r.rate));
    EXPECT_EQ(d.fields.at("frames"), std::to_string(r.start_rec + r.kept));
    EXPECT_EQ(d.fields.at("micro1_channel"), std::to_string(micro1));
    // Each arrival may be off by 0.1 ms, that is 4.8 frames at 48000 Hz or 9.6 at 96000 Hz.
    EXPECT_NEAR(std::stod(d.fields.at("arrival_micro1_frame")), double(a1), r.rate * 0.0001);
    EXPECT_NEAR(std::stod(d.fields.at("arrival_micro2_frame")), double(a2), r.rate * 0.0001);
    const std::int64_t frames = std::stoll(d.fields.at("delay_frames"));
    // The delay is held to a tighter limit than the arrivals: 2 frames at 48000 Hz, 4 at 96000 Hz.
    // An error common to both arrivals cancels out in their difference.
    EXPECT_NEAR(double(frames), double(a2 - a1), 2.0 * r.rate / 48000.0);
    // The expected text is built from the printed delay_frames and not from the true delay, so the
    // two fields must agree to the last digit: 480 frames at 48000 Hz would read 0.010000.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", double(frames) / r.rate);
    EXPECT_EQ(d.fields.at("delay_s"), seconds);
    // The eight fields are those checked above, so a new one in the output fails here until the
    // test covers it.
    EXPECT_EQ(d.fields.size(), 8u) << d.out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DelayCommand,
    ::testing::Values(FileCase{"clean_wav_float", 0, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      FileCase{"clipped_offset_zeros_wav16", kClipped | kDcOffset | kLeadingZeros,
                               48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      FileCase{"dull_reverb_hum_flac", kDull | kReverb | kHum, 96000,
                               SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      FileCase{"right_first_wav24", kReverb | kHum, 44100,
                               SF_FORMAT_WAV | SF_FORMAT_PCM_24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DelayCommandFailures, SaysWhyWithStatus1) {
    TempDir dir;
    // make writes the file and tells whether it could, so a broken setup isn't taken for a failure
    // of the command. message is only the start of the expected error text.
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* message;
    };
    const auto set_of = [](unsigned conditions) {
        // Captures the conditions by value, because the returned function is called after set_of
        // has ended.
        return [conditions](const std::string& p) {
            return write(p, SF_FORMAT_WAV | SF_FORMAT_FLOAT, clap_recording(conditions, 48000));
        };
    };
    const Case cases[] = {
        {"no clap", set_of(kMostlyZeros), "Aucun claquement n'a été détecté.\n"},
        {"one microphone", set_of(kOneMicrophone),
         "Le claquement n'a été détecté que par un seul micro."},
        {"mono",
         [](const std::string& p) {
             return write_test_sound(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 48000,
                                     [](std::int64_t i, int) { return sine(i, 440, 48000); });
         },
         "Le fichier audio n'est pas stéréo"},
        {"not a sound",
         [](const std::string& p) {
             write_bytes(p, "RIFF, but nothing of a WAV file");
             return true;
         },
         "Lecture du fichier audio impossible !\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".wav");
        ASSERT_TRUE(c.make(path)) << c.name;
        const Result d = delay_of(path);
        EXPECT_EQ(d.status, 1) << c.name;
        EXPECT_EQ(d.out, "") << c.name;
        EXPECT_EQ(d.err.rfind(c.message, 0), 0u) << c.name << ": " << d.err;
    }
    // A file that doesn't exist gives the same status as one that can't be used.
    EXPECT_EQ(delay_of(dir.file("missing.wav")).status, 1);
}

// An answer that is given with a warning: the two arrivals on the same frame,
// or the later one in the last milliseconds of the file.
TEST(DelayCommandFailures, AnswersWithAWarning) {
    TempDir dir;
    const std::string same = dir.file("same.wav"), cut = dir.file("cut.wav");
    ASSERT_TRUE(write(same, SF_FORMAT_WAV | SF_FORMAT_FLOAT, clap_recording(kIdentical, 48000)));
    ASSERT_TRUE(write(cut, SF_FORMAT_WAV | SF_FORMAT_FLOAT, clap_recording(kCutByEnd, 48000)));
    // Not const, because operator[] on a map may insert. A missing field then reads as an empty
    // text and fails the comparison without throwing.
    Result s = delay_of(same);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.fields["delay_frames"], "0");
    EXPECT_EQ(s.fields["delay_s"], "0.000000");
    // The warning goes to the error stream while the status stays 0, so text there doesn't by
    // itself mean failure.
    EXPECT_NE(s.err.find("en même temps sur les deux micros"), std::string::npos) << s.err;
    const Result c = delay_of(cut);
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.err.find("à la fin de l'enregistrement"), std::string::npos) << c.err;
}

TEST(DelayCommandFailures, UsageWithStatus2) {
    // The first list names its type because the element type is deduced from it; with bare braces
    // throughout, the loop wouldn't compile.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--delai"},
                                                 {"--delai", ""},
                                                 {"--delai", "a.wav", "b.wav"},
                                                 {"--delai", "a.wav", "--csv", "x.csv"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(lancer_sans_fenetre(lire_ligne_de_commande(args), args, out, err), 2);
        // The whole text is compared, so the usage must come alone, with no message before it.
        EXPECT_EQ(err.str(), "Usage : vel_turi --delai FICHIER\n");
        EXPECT_EQ(out.str(), "");
    }
    std::ostringstream out, err;
    ASSERT_EQ(lancer_sans_fenetre(lire_ligne_de_commande({"--help"}), {"--help"}, out, err), 0);
    // The help must show the command twice: in a usage line that ends after FICHIER, and in the
    // indented list of options, where more text follows on the same line.
    EXPECT_NE(out.str().find("vel_turi --delai FICHIER\n"), std::string::npos);
    EXPECT_NE(out.str().find("  --delai FICHIER "), std::string::npos);
}

}  // namespace
