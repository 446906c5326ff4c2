/*
 * Calls run_analyse directly with argument lists and string streams, on sound files written to a
 * temporary directory. The tests tie each outcome to its status and stream: 0 with the fields on
 * the output, 1 with a message on the error stream when a file can't be read or written, 2 with
 * the usage when the arguments are wrong.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/command_line/analyse_command.h"
#include "unit/sound_file_test_files.h"

namespace {

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores. The format combines libsndfile's container and encoding flags.
struct FormatCase {
    const char* name;
    const char* extension;
    int format;
};

class AnalyseCommand : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AnalyseCommand, PrintsTheFieldsOfAToneAndWritesTheSpectrum) {
    TempDir dir;
    const FormatCase& c = GetParam();
    const std::string path = dir.file(std::string("tone.") + c.extension);
    // 440 Hz on channel 0, a louder 1000 Hz on channel 1 which must be ignored.
    if (!write_test_sound(path, c.format, 2, 44100, 44100, [](std::int64_t i, int ch) {
            return ch == 0 ? sine(i, 440, 44100, 0.5) : sine(i, 1000, 44100, 0.9);
        }))
        GTEST_SKIP() << "this libsndfile can't write " << c.name;

    const std::string csv = dir.file("spectre.csv");
    std::ostringstream out, err;
    ASSERT_EQ(run_analyse({"--analyse", path, "--csv", csv}, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "file: " + path +
                             "\n"
                             "channels: 2\n"
                             "samplerate: 44100\n"
                             "frames: 44100\n"
                             "duration_s: 1.000000\n"
                             "peak_hz: 440.000\n");

    // The first line is taken off as the header, so the count below covers data rows only.
    std::istringstream rows(read_bytes(csv));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "frequence_hz;amplitude");
    int count = 0;
    bool peak_row = false;
    while (std::getline(rows, line)) {
        ++count;
        // Fields are separated by semicolons, so a comma could only come from a wrong separator or
        // a decimal comma.
        EXPECT_EQ(line.find(','), std::string::npos) << line;
        // One second of sound puts the bins 44100 / 44100 = 1 Hz apart, so 440 Hz has a row of its
        // own. The strongest bin is expected to read 1 although the tone was made with 0.5.
        if (line == "440;1") peak_row = true;
    }
    // A real signal of n samples, n even, has n / 2 + 1 bins from 0 Hz to half the rate, both
    // included: 22051 here.
    EXPECT_EQ(count, 44100 / 2 + 1);
    EXPECT_TRUE(peak_row);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AnalyseCommand,
    ::testing::Values(FormatCase{"Wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      FormatCase{"Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      FormatCase{"Ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                      FormatCase{"Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                      FormatCase{"Mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalyseCommandSignals, SilenceAndOneFrameHaveNoPeak) {
    TempDir dir;
    // Both lengths go to the same path, the second file replacing the first. Having no peak is an
    // answer, not an error, so the status stays 0.
    for (std::int64_t frames : {1000, 1}) {
        const std::string path = dir.file("quiet.wav");
        ASSERT_TRUE(write_test_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, frames,
                                     [](std::int64_t, int) { return 0.0; }));
        std::ostringstream out, err;
        ASSERT_EQ(run_analyse({"--analyse", path}, out, err), 0) << err.str();
        EXPECT_NE(out.str().find("frames: " + std::to_string(frames) + "\n"), std::string::npos);
        EXPECT_NE(out.str().find("peak_hz: none\n"), std::string::npos) << out.str();
    }
}

TEST(AnalyseCommandErrors, BrokenFileSaysSoAndReturnsOne) {
    TempDir dir;
    const std::string path = dir.file("broken.wav");
    write_bytes(path, "RIFF\x10\0\0\0WAVEfmt garbage");
    std::ostringstream out, err;
    EXPECT_EQ(run_analyse({"--analyse", path}, out, err), 1);
    EXPECT_EQ(out.str(), "");
    // rfind from position 0 can match only at the start, so a result of 0 means that the text
    // begins with this line.
    EXPECT_EQ(err.str().rfind("Lecture du fichier audio impossible !\n", 0), 0u) << err.str();
    // Something must follow the general message, so that the user gets more than the first line.
    EXPECT_GT(err.str().size(), std::string("Lecture du fichier audio impossible !\n").size());
}

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until some process opens it for writing, so a command
// that simply opened the path would hang here.
TEST(AnalyseCommandErrors, AFifoSaysSoAndReturnsOneAtOnce) {
    TempDir dir;
    const std::string path = dir.file("fifo.wav");
    std::ostringstream out, err;
    // Starts at a value the command isn't expected to return, so a run that never finished can't
    // pass for status 1.
    int status = -1;
    EXPECT_TRUE(returns_without_a_writer(path, [&] {
        status = run_analyse({"--analyse", path}, out, err);
    }));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str().rfind("Lecture du fichier audio impossible !\n", 0), 0u) << err.str();
}
#endif

TEST(AnalyseCommandErrors, UnwritableCsvReturnsOne) {
    TempDir dir;
    const std::string path = dir.file("a.wav");
    ASSERT_TRUE(write_test_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 100,
                                 [](std::int64_t i, int) { return sine(i, 100, 8000); }));
    std::ostringstream out, err;
    // The sound itself is valid and the directory no/dir was never created, so the failure comes
    // from writing the CSV.
    EXPECT_EQ(run_analyse({"--analyse", path, "--csv", dir.file("no/dir/x.csv")}, out, err), 1);
    EXPECT_NE(err.str().find("CSV"), std::string::npos);
}

class AnalyseCommandUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

// The files named in these cases aren't created by the test, so getting 2 and not 1 shows that the
// arguments are judged before a file is read.
TEST_P(AnalyseCommandUsage, BadArgumentsPrintUsageAndReturnTwo) {
    std::ostringstream out, err;
    EXPECT_EQ(run_analyse(GetParam(), out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("--analyse"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, AnalyseCommandUsage,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--analyse"},
                      std::vector<std::string>{"--analyse", ""},
                      std::vector<std::string>{"--csv", "x.csv"},
                      std::vector<std::string>{"--analyse", "a.wav", "--csv"},
                      std::vector<std::string>{"--analyse", "a.wav", "--bruit"},
                      std::vector<std::string>{"--analyse", "a.wav", "--analyse", "b.wav"}));

// Only the presence of the option counts, wherever it stands in the line; whether the remaining
// arguments are valid is left to run_analyse.
TEST(AnalyseCommandUsage, RecognisesTheOption) {
    EXPECT_TRUE(is_analyse_command({"--analyse", "x.wav"}));
    EXPECT_TRUE(is_analyse_command({"--csv", "o.csv", "--analyse", "x.wav"}));
    EXPECT_FALSE(is_analyse_command({}));
    EXPECT_FALSE(is_analyse_command({"-platform", "offscreen"}));
}

}  // namespace
