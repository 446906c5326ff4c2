// Reading a sound checks the memory before taking it: a header's count first,
// then every growth of what is really decoded.
#include <gtest/gtest.h>

#include "audio/sound_file.h"
#include "unit/sound_file_test_files.h"
#include "support/byte_sizes.h"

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
    const SoundFileData d = read_sound_file(ten_seconds(dir), {}, 65536, system_with_room(8 * MiB));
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

}  // namespace
