/*
 * Makes small sound files, whole or damaged, and checks what the reader and the 16-bit WAV writer
 * make of them. The read tests write a file in a temporary folder, sometimes change its bytes,
 * then look at the samples, the counts and the error or cancel state that come back. The damage is
 * done at fixed byte offsets, so those tests depend on the header layout libsndfile writes. The
 * writer is checked by reading its files back, and in places by opening them with libsndfile
 * directly, so that a fault shared by writer and reader can't hide.
 */
#include "audio/sound_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "unit/sound_file_test_files.h"

namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Float samples avoid the 16-bit rounding, which allows much tighter tolerances in the tests that
// compare values.
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// A 16-bit mono WAV of `frames` frames, as bytes.
std::string wav_bytes(const TempDir& dir, std::int64_t frames) {
    // The source file stays in the folder, so callers save their changed copy under another name.
    // The check below is an EXPECT because an ASSERT can't be used in a function that returns a
    // value.
    const std::string path = dir.file("source.wav");
    EXPECT_TRUE(write_test_sound(path, kWav16, 1, 8000, frames,
                                 [](std::int64_t i, int) { return sine(i, 440, 8000, 0.5); }));
    return read_bytes(path);
}

// An Ogg Vorbis file of one second, as bytes, damaged by `damage`.
std::string damaged_ogg(const TempDir& dir, const std::function<void(std::string&)>& damage) {
    const std::string path = dir.file("source.ogg");
    EXPECT_TRUE(write_test_sound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 8000,
                                 [](std::int64_t i, int) { return sine(i, 440, 8000, 0.5); }));
    std::string bytes = read_bytes(path);
    // The damages used below touch nothing past byte 123, so a file of this size really contains
    // what they alter.
    EXPECT_GT(bytes.size(), 200u);
    damage(bytes);
    return bytes;
}

// The file is made by a function called inside the test, in that test's own folder; building the
// table writes nothing to disk.
struct BrokenFile {
    const char* name;
    // Makes the file in `dir` and returns its path.
    std::function<std::string(const TempDir&)> make;
};

class SoundFileBroken : public ::testing::TestWithParam<BrokenFile> {};

// A broken file is an error and not a cancel, and the two must stay distinct for the caller. The
// samples may be null or empty, depending on how far the reading got.
TEST_P(SoundFileBroken, GivesAnErrorAndNoSamples) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const SoundFileData d = read_sound_file(path);
    EXPECT_FALSE(d.ok());
    EXPECT_FALSE(d.error.empty());
    EXPECT_FALSE(d.cancelled);
    EXPECT_TRUE(!d.samples || d.samples->empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundFileBroken,
    ::testing::Values(
        BrokenFile{"EmptyPath", [](const TempDir&) { return std::string(); }},
        BrokenFile{"Missing", [](const TempDir& d) { return d.file("absent.wav"); }},
        BrokenFile{"EmptyFile",
                   [](const TempDir& d) {
                       write_bytes(d.file("empty.wav"), "");
                       return d.file("empty.wav");
                   }},
        BrokenFile{"CutInsideHeader",
                   [](const TempDir& d) {
                       // 30 bytes end inside the 44-byte header, before the data chunk begins.
                       write_bytes(d.file("cut.wav"), wav_bytes(d, 1000).substr(0, 30));
                       return d.file("cut.wav");
                   }},
        BrokenFile{"RandomBytes",
                   [](const TempDir& d) {
                       // A fixed seed gives the same bytes in every run, so a failure can be
                       // repeated.
                       std::mt19937 gen(1234);
                       std::string bytes(20000, '\0');
                       for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
                       write_bytes(d.file("noise.wav"), bytes);
                       return d.file("noise.wav");
                   }},
        BrokenFile{"TextNamedMp3",
                   [](const TempDir& d) {
                       // The name promises a sound but the content is plain text: the extension
                       // must not be enough.
                       std::string text;
                       for (int i = 0; i < 200; ++i) text += "Ceci n'est pas un son.\n";
                       write_bytes(d.file("texte.mp3"), text);
                       return d.file("texte.mp3");
                   }},
        BrokenFile{"ZeroFrames",
                   [](const TempDir& d) {
                       // The header is valid here and the file still counts as broken, because
                       // there is no frame to give. With no sample to produce, no generator is
                       // needed.
                       write_test_sound(d.file("zero.wav"), kWav16, 1, 44100, 0, nullptr);
                       return d.file("zero.wav");
                   }},
        BrokenFile{"Folder", [](const TempDir& d) { return d.file(""); }},
        // libvorbis leaks on these (see tests/lsan.supp).
        BrokenFile{"OggCutInItsHeaders",
                   [](const TempDir& d) {
                       write_bytes(d.file("cut.ogg"),
                                   damaged_ogg(d, [](std::string& b) { b.resize(100); }));
                       return d.file("cut.ogg");
                   }},
        BrokenFile{"OggWithScrambledHeaders",
                   [](const TempDir& d) {
                       write_bytes(d.file("scrambled.ogg"), damaged_ogg(d, [](std::string& b) {
                                       // Flips bits in the 64 bytes from 60 to 123. The mask is
                                       // not zero, so each of them really changes, while the start
                                       // of the file stays intact.
                                       for (std::size_t i = 60; i < 124; ++i)
                                           b[i] = static_cast<char>(b[i] ^ 0x5A);
                                   }));
                       return d.file("scrambled.ogg");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until someone opens it for writing. The reader has to
// see what kind of file it is before a blocking open, or the caller would hang.
TEST(SoundFileRead, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    SoundFileData d;
    EXPECT_TRUE(returns_without_a_writer(dir.file("fifo.wav"),
                                         [&] { d = read_sound_file(dir.file("fifo.wav")); }));
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(d.samples, nullptr);
}

// The refusal of special files must judge what the link points at, not the link itself.
TEST(SoundFileRead, ALinkToARegularFileIsRead) {
    TempDir dir;
    ASSERT_TRUE(write_test_sound(dir.file("vrai.wav"), kWavFloat, 1, 8000, 800,
                                 [](std::int64_t i, int) { return sine(i, 100, 8000, 0.5); }));
    std::filesystem::create_symlink(dir.file("vrai.wav"), dir.file("lien.wav"));
    const SoundFileData d = read_sound_file(dir.file("lien.wav"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.frames, 800);
}
#endif

TEST(SoundFileRead, StereoKeepsChannelZeroAndReportsTheFile) {
    TempDir dir;
    const std::string path = dir.file("stereo.wav");
    // The second channel is a constant 0.9, so mixing the channels or taking the wrong one would
    // show in the values.
    ASSERT_TRUE(write_test_sound(path, kWavFloat, 2, 22050, 100000, [](std::int64_t i, int c) {
        return c == 0 ? sine(i, 300, 22050, 0.25) : 0.9;
    }));
    // With blocks of 4096, 100000 frames make 24 full blocks and a last one of 1696, so the
    // partial block is covered too.
    const SoundFileData d = read_sound_file(path, {}, 4096);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.samplerate, 22050);
    EXPECT_EQ(d.frames, 100000);
    ASSERT_EQ(d.samples->size(), 100000u);
    // A step of 997 doesn't divide the block size, so the checked frames fall at changing places
    // within the blocks.
    for (std::int64_t i = 0; i < 100000; i += 997)
        EXPECT_NEAR((*d.samples)[i], sine(i, 300, 22050, 0.25), 1e-7) << i;
}

TEST(SoundFileRead, TruncatedDataGivesTheFramesThatExist) {
    TempDir dir;
    const std::string whole = wav_bytes(dir, 1000);
    // 44-byte header, then 2 bytes per frame: keep 600 frames and half of one.
    const std::string path = dir.file("truncated.wav");
    // Keeps 44 + 1200 + 1 = 1245 bytes while the header still announces 1000 frames. The odd byte
    // is half a sample and must not become frame 601.
    write_bytes(path, whole.substr(0, 44 + 2 * 600 + 1));
    const SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.frames, 600);
    // The last sample must be frame 599 of the tone, with no padding after it. The tolerance is
    // two 16-bit steps.
    EXPECT_NEAR(d.samples->back(), sine(599, 440, 8000, 0.5), 1.0 / 16384);
}

TEST(SoundFileRead, AbsurdFrameCountInTheHeaderIsNotTrusted) {
    TempDir dir;
    std::string bytes = wav_bytes(dir, 100);
    // RIFF and data chunk sizes claiming about 2^31 bytes.
    const std::uint32_t huge = 0x7FFFFFF0u;
    // Makes sure the data chunk starts at byte 36, so that its size field is the four bytes at 40
    // overwritten below. The RIFF size is at byte 4.
    ASSERT_EQ(bytes.substr(36, 4), "data");
    std::memcpy(&bytes[4], &huge, 4);
    std::memcpy(&bytes[40], &huge, 4);
    const std::string path = dir.file("liar.wav");
    write_bytes(path, bytes);
    const SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.frames, 100);
    // The header announces about 2^30 frames of 2 bytes, the file holds 100. Room may exceed the
    // real count by an eighth at most: 100 + 12 = 112 samples.
    EXPECT_LE(d.samples->capacity(), 100u + 100u / 8);
}

// What the header alone tells of the frames, before any reading.
TEST(SoundFileFrames, TellsTheHeadersCountAsFarAsTheFileHoldsIt) {
    TempDir dir;
    ASSERT_TRUE(write_test_sound(dir.file("ton.wav"), kWavFloat, 2, 8000, 800,
                                 [](std::int64_t i, int) { return sine(i, 100, 8000, 0.5); }));
    // Frames, not samples: two channels of 800 frames give 800, not 1600.
    EXPECT_EQ(sound_file_frames(dir.file("ton.wav")), 800);
    std::string bytes = wav_bytes(dir, 100);
    const std::uint32_t huge = 0x7FFFFFF0u;  // RIFF and data sizes of about 2^31
    std::memcpy(&bytes[4], &huge, 4);
    std::memcpy(&bytes[40], &huge, 4);
    write_bytes(dir.file("liar.wav"), bytes);
    EXPECT_EQ(sound_file_frames(dir.file("liar.wav")), 100);
    write_bytes(dir.file("bruit.wav"), std::string(1000, 'x'));
    EXPECT_EQ(sound_file_frames(dir.file("bruit.wav")), std::nullopt);
    EXPECT_EQ(sound_file_frames(dir.file("absent.wav")), std::nullopt);
#ifndef _WIN32
    // Starts with a value, so the empty result checked below has to come from the call.
    std::optional<std::int64_t> fifo = 1;
    EXPECT_TRUE(returns_without_a_writer(dir.file("fifo.wav"),
                                         [&] { fifo = sound_file_frames(dir.file("fifo.wav")); }));
    EXPECT_EQ(fifo, std::nullopt);
#endif
}

TEST(SoundFileRead, ProgressGrowsToOneAndCanCancel) {
    TempDir dir;
    const std::string path = dir.file("long.wav");
    ASSERT_TRUE(
        write_test_sound(path, kWav16, 1, 8000, 10000, [](std::int64_t, int) { return 0.1; }));
    std::vector<double> seen;
    const SoundFileData d = read_sound_file(
        path,
        [&](double f) {
            seen.push_back(f);
            return true;
        },
        1000);
    ASSERT_TRUE(d.ok());
    // 10000 frames in blocks of 1000 make ten calls, one per block. The ASSERT also protects
    // back() from an empty list.
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    int calls = 0;
    const SoundFileData stopped = read_sound_file(
        path, [&](double) { return ++calls < 3; }, 1000);
    // The third call returns false, as 3 < 3 fails. The count staying at 3 shows that no further
    // block was reported after the refusal.
    EXPECT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(calls, 3);
}

TEST(SoundFileWrite, RoundTripWithinSixteenBitQuantisation) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    std::vector<double> x(5000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = sine(static_cast<std::int64_t>(i), 123, 8000);
    std::string error;
    ASSERT_TRUE(write_wav_16(path, x, 8000, &error)) << error;

    // libsndfile fills this from the header. It must be zeroed first, since sf_open() expects
    // format 0 when reading such files.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    EXPECT_EQ(info.format, kWav16);
    EXPECT_EQ(info.channels, 1);

    const SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.samplerate, 8000);
    ASSERT_EQ(d.samples->size(), x.size());
    // Two steps of 1/32768 leave room for the rounding on writing, whichever way it goes.
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR((*d.samples)[i], x[i], 2.0 / 32768);
}

// Without clipping, 1.5 would become 49152, which wraps to -16384 in 16 bits and plays as -0.5.
// The largest positive value is 32767/32768, hence a bound of 0.999 and not 1. The 0.5 between the
// loud samples shows that clipping leaves its neighbours alone and that the whole signal isn't
// scaled down.
TEST(SoundFileWrite, LoudSamplesClipToFullScale) {
    TempDir dir;
    const std::string path = dir.file("loud.wav");
    const std::vector<double> x = {1.5, -1.7, 0.5, 3.0, -3.0};
    ASSERT_TRUE(write_wav_16(path, x, 44100));
    const SoundFileData d = read_sound_file(path);
    ASSERT_TRUE(d.ok()) << d.error;
    const std::vector<double>& y = *d.samples;
    ASSERT_EQ(y.size(), x.size());
    EXPECT_GT(y[0], 0.999);
    EXPECT_LE(y[1], -0.999);
    EXPECT_NEAR(y[2], 0.5, 1.0 / 32768);
    EXPECT_GT(y[3], 0.999);
    EXPECT_LE(y[4], -0.999);
}

// Writing no sample succeeds and keeps the rate in the header. The file is opened with libsndfile
// because read_sound_file() reports a WAV without frames as an error.
TEST(SoundFileWrite, NoSampleGivesAValidEmptyWav) {
    TempDir dir;
    const std::string path = dir.file("empty.wav");
    ASSERT_TRUE(write_wav_16(path, {}, 10000));
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(info.frames, 0);
    EXPECT_EQ(info.samplerate, 10000);
    EXPECT_EQ(info.format, kWav16);
}

TEST(SoundFileWrite, UnwritablePlaceFails) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(
        write_wav_16(dir.file("no/such/folder/x.wav"), std::vector<double>{0.1}, 8000, &error));
    EXPECT_FALSE(error.empty());
    // The folder is writable this time; the rate of 0 alone must make the write fail.
    EXPECT_FALSE(write_wav_16(dir.file("x.wav"), std::vector<double>{0.1}, 0, &error));
}

}  // namespace
