// Reading a sound checks the memory before taking it: a header's count first,
// then every growth of what is really decoded.
#include <gtest/gtest.h>

#include "analysis/signal_conditioning.h"
#include "analysis/spectrum.h"
#include "audio/sound_file.h"
#include "platform/memory_promise.h"
#include "plot/minmax_summary.h"
#include "support/byte_sizes.h"
#include "unit/child_peak_memory.h"
#include "unit/sound_file_test_files.h"

namespace {


// A system with `room` bytes it can give beyond its 256 MiB margin.
MemoryProbe system_with_room(std::uint64_t room) {
    return [room] { return std::optional<std::uint64_t>(256 * MiB + room); };
}

std::string ten_seconds(const TempDir& dir) {
    const std::string path = dir.file("dix.wav");
    EXPECT_TRUE(write_test_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 441000,
                                 [](std::int64_t i, int) { return sine(i, 440, 44100, 0.5); }));
    return path;
}

TEST(SoundFileMemory, AHeaderCountThatCannotFitIsRefusedBeforeReading) {
    TempDir dir;
    const std::string path = ten_seconds(dir);
    int blocks = 0;
    const SoundFileData d = read_sound_file(
        path, [&](double) { return ++blocks > 0; }, 65536, system_with_room(2 * MiB));
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.problem, SoundFileProblem::too_large);
    EXPECT_EQ(blocks, 0);  // nothing was read
    EXPECT_EQ(d.bytes_needed, sound_memory_bytes(441000));
    EXPECT_EQ(d.bytes_available, 256 * MiB + 2 * MiB);
    EXPECT_EQ(d.samples, nullptr);
}

TEST(SoundFileMemory, ASoundThatFitsIsReadWhole) {
    TempDir dir;
    const SoundFileData d = read_sound_file(ten_seconds(dir), {}, 65536, system_with_room(16 * MiB));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.frames, 441000);
    // A system that says nothing: the allocation itself is the check.
    const SoundFileData unknown =
        read_sound_file(ten_seconds(dir), {}, 65536, [] { return std::optional<std::uint64_t>(); });
    EXPECT_TRUE(unknown.ok());
}

// A file that says its length is read straight into room taken once for it:
// the memory is asked once, and no growth copies what was read.
TEST(SoundFileMemory, AKnownLengthIsReadIntoRoomTakenOnce) {
    const struct {
        const char* name;
        int format;
    } kinds[] = {{"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                 {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                 {"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                 {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
    TempDir dir;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(k.name);
        ASSERT_TRUE(write_test_sound(path, k.format, 2, 44100, 441000,
                                     [](std::int64_t i, int) { return sine(i, 440, 44100, 0.5); }));
        int asked = 0;
        const SoundFileData d = read_sound_file(path, {}, 65536, [&asked] {
            ++asked;
            return std::optional<std::uint64_t>(1024 * MiB);
        });
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.frames, 441000);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(d.samples->capacity(), d.samples->size());
    }
}

TEST(SoundFileMemory, WithoutACountEveryGrowthIsChecked) {
    // A FLAC file whose header says "length unknown" (0 samples in its
    // STREAMINFO): the samples grow as they are decoded, and a growth that
    // the memory left can't hold ends the reading.
    TempDir dir;
    const std::string path = dir.file("sans_longueur.flac");
    ASSERT_TRUE(write_test_sound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 441000,
                                 [](std::int64_t i, int) { return sine(i, 440, 44100, 0.5); }));
    std::string bytes = read_bytes(path);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // STREAMINFO starts at byte 8; its 36-bit sample count ends at byte 25.
    bytes[21] = static_cast<char>(bytes[21] & 0xF0);
    for (int i = 22; i <= 25; ++i) bytes[i] = 0;
    write_bytes(path, bytes);

    const SoundFileData whole = read_sound_file(path, {}, 16384, system_with_room(64 * MiB));
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.frames, 441000);

    int asked = 0;
    const SoundFileData d = read_sound_file(path, {}, 16384, [&] {
        ++asked;
        return std::optional<std::uint64_t>(256 * MiB + MiB);  // room for ~127000 frames
    });
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.problem, SoundFileProblem::too_large);
    EXPECT_GE(asked, 2);
}

TEST(SoundFileMemory, TheProblemTellsTheCasesApart) {
    TempDir dir;
    EXPECT_EQ(read_sound_file("").problem, SoundFileProblem::no_name);
    EXPECT_EQ(read_sound_file(dir.file("absent.wav")).problem, SoundFileProblem::missing);
    EXPECT_EQ(read_sound_file(dir.file("")).problem, SoundFileProblem::folder);
    EXPECT_EQ(read_sound_file("/dev/null").problem, SoundFileProblem::not_regular);
    write_bytes(dir.file("texte.wav"), std::string(3000, 'a'));
    EXPECT_EQ(read_sound_file(dir.file("texte.wav")).problem, SoundFileProblem::not_sound);
    write_test_sound(dir.file("vide.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0, nullptr);
    EXPECT_EQ(read_sound_file(dir.file("vide.wav")).problem, SoundFileProblem::no_frame);
    EXPECT_EQ(read_sound_file(ten_seconds(dir)).problem, SoundFileProblem::none);
}

struct RuleCase {
    const char* name;
    int bits;
    std::uint64_t data_bytes;
    std::uint64_t physical, available;
    bool large_allowed;
    SoundFileProblem problem;
};

class SoundMemoryRule : public ::testing::TestWithParam<RuleCase> {};

// Refused before anything is read, whatever the memory free at the moment:
// more than half the machine never; more than kLargeSoundBytes only when the
// caller says the user agreed.
TEST_P(SoundMemoryRule, IsAppliedBeforeReading) {
    const RuleCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("creux.wav");
    write_sparse_wav(path, c.bits, c.data_bytes);
    SoundMemory machine([available = c.available] { return std::optional(available); });
    machine.physical = c.physical;
    machine.large_allowed = c.large_allowed;
    int blocks = 0;
    const SoundFileData d = read_sound_file(
        path, [&](double) { return ++blocks < 0; }, 65536, machine);
    EXPECT_EQ(d.problem, c.problem) << d.error;
    EXPECT_EQ(blocks, 0);
    const std::uint64_t frames = c.data_bytes / (c.bits / 8);
    EXPECT_EQ(d.bytes_needed, sound_memory_bytes(frames));
    if (c.problem == SoundFileProblem::too_large) {
        EXPECT_LT(d.bytes_allowed, d.bytes_needed);
    }
    EXPECT_EQ(d.beyond_half_the_machine, d.bytes_allowed == c.physical / 2);
}

INSTANTIATE_TEST_SUITE_P(SparseFiles, SoundMemoryRule,
                         ::testing::Values(
                             // The file that took 17.4 GB of a 24 GB machine, accepted by 12 MB.
                             RuleCase{"MoreThanHalfTheMachine", 16, 0xFFFFFFFF, 24 * GiB, 22 * GiB,
                                      true, SoundFileProblem::too_large},
                             RuleCase{"HalfIsTheLimitWhateverIsFree", 16, 600 * MiB, GiB, 64 * GiB,
                                      true, SoundFileProblem::too_large},
                             RuleCase{"LargeNeedsTheUsersYes", 32, 0xFFFFFFFF, 24 * GiB, 22 * GiB,
                                      false, SoundFileProblem::large},
                             RuleCase{"LargeAllowedStillNeedsTheMemory", 32, 0xFFFFFFFF, 24 * GiB,
                                      6 * GiB, true, SoundFileProblem::too_large}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reading and a spectrum computed meanwhile are counted in one account:
// what one was promised the other can't have.
TEST(SoundMemoryAccount, WhatASpectrumWasPromisedIsNotFreeForAReading) {
    TempDir dir;
    const std::string path = ten_seconds(dir);
    const MemoryProbe machine = system_with_room(16 * MiB);
    ASSERT_TRUE(read_sound_file(path, {}, 65536, machine).ok());
    {
        MemoryPromise spectrum;
        ASSERT_TRUE(spectrum.ask(10 * MiB, machine()));
        const SoundFileData d = read_sound_file(path, {}, 65536, machine);
        EXPECT_EQ(d.problem, SoundFileProblem::too_large);
        EXPECT_EQ(d.bytes_allowed, 6 * MiB);
    }
    EXPECT_EQ(promised_memory_bytes(), 0u);
    EXPECT_TRUE(read_sound_file(path, {}, 65536, machine).ok());
}

// What a sound takes at the peak of its loading (read, conditioned and
// summarised, as the window does), against what the reading's check counted.
TEST(SoundPeakChild, DISABLED_Measure) {
    const std::optional<std::string> path = child_peak::argument();
    ASSERT_TRUE(path);
    child_peak::measure([&] {
        const SoundFileData d = read_sound_file(*path);
        ASSERT_TRUE(d.ok()) << d.error;
        condition_signal(*d.samples, d.samplerate);
        const MinMaxSummary summary(d.samples);
        ASSERT_EQ(summary.size(), d.frames);
    });
}

TEST(SoundPeak, IsWithinWhatTheReadingCounted) {
    if (!child_peak::kMeaningful) GTEST_SKIP() << "the sanitizer's own memory";
    const struct {
        const char* name;
        int format, channels;
    } kinds[] = {{"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
                 {"stereo24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2},
                 {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1}};
    constexpr std::int64_t kFrames = 1'500'000;
    TempDir dir;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(k.name);
        ASSERT_TRUE(write_test_sound(path, k.format, k.channels, 48000, kFrames,
                                     [](std::int64_t i, int) { return sine(i, 440, 48000, 0.5); }));
        const std::optional<std::int64_t> peak =
            child_peak::of("SoundPeakChild.DISABLED_Measure", path);
        ASSERT_TRUE(peak);
        const auto counted = static_cast<std::int64_t>(sound_memory_bytes(kFrames));
        std::printf("%s: peak %.2f MB, counted %.2f MB\n", k.name, double(*peak) / 1e6,
                    double(counted) / 1e6);
        EXPECT_LE(*peak, counted);
    }
}

}  // namespace
