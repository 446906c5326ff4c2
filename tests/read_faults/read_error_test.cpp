// A sound file whose medium fails part way through the reading (a USB key
// pulled out, a bad sector). This program puts its own read() in front of
// the C library's, so that the reads of one chosen file fail with EIO from a
// chosen offset on, whoever makes them (libsndfile's decoders, or the
// reader's own checks); every other read goes through untouched.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ostream>
#include <random>
#include <string>

#include "audio/sound_file.h"
#include "text/text_file.h"
#include "unit/sound_file_test_files.h"

namespace {

std::atomic<bool> g_armed{false};
std::string g_failing_file;  // set before arming, read only while armed
std::atomic<off_t> g_fail_from{0};

bool names_failing_file(int fd) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 && std::string(target, static_cast<std::size_t>(n)) == g_failing_file;
}

// The reads of `path` fail from `offset` on while an instance lives.
class FailingReads {
public:
    FailingReads(const std::string& path, off_t offset) {
        g_failing_file = std::filesystem::canonical(path).string();
        g_fail_from = offset;
        g_armed = true;
    }
    ~FailingReads() { g_armed = false; }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (g_armed.load() && names_failing_file(fd) && ::lseek(fd, 0, SEEK_CUR) >= g_fail_from) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count);
}

namespace {

struct Format {
    const char* name;
    int format;
    const char* extension;
    friend void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }
};

class SoundFileReadError : public ::testing::TestWithParam<Format> {
protected:
    static constexpr int kRate = 44100;
    static constexpr std::int64_t kFrames = 5 * kRate;

    std::string make_sound(const TempDir& dir, const std::string& name) const {
        const std::string path = dir.file(name + "." + GetParam().extension);
        // Noise, so that the compressed formats spread the sound over the
        // whole file too.
        std::minstd_rand noise(7);
        std::uniform_real_distribution<double> uniform(-0.3, 0.3);
        EXPECT_TRUE(write_test_sound(
            path, GetParam().format, 1, kRate, kFrames,
            [&](std::int64_t i, int) { return sine(i, 440, kRate, 0.5) + uniform(noise); }));
        return path;
    }
};

// Cut short, the file is read as far as it goes; the same bytes on a medium
// that fails there are a failed reading, not a shorter sound.
TEST_P(SoundFileReadError, IsAFailureWhereAFileCutShortIsReadAsFarAsItGoes) {
    TempDir dir;
    const std::string path = make_sound(dir, "whole");
    const std::string bytes = read_bytes(path);
    const off_t half = static_cast<off_t>(bytes.size() / 2);

    const std::string cut = dir.file(std::string("cut.") + GetParam().extension);
    write_bytes(cut, bytes.substr(0, static_cast<std::size_t>(half)));
    const SoundFileData shorter = read_sound_file(cut);
    ASSERT_TRUE(shorter.ok()) << shorter.error;
    EXPECT_GT(shorter.frames, kFrames / 4);
    EXPECT_LT(shorter.frames, kFrames * 3 / 4);

    SoundFileData failed;
    {
        const FailingReads fault(path, half);
        failed = read_sound_file(path);
    }
    EXPECT_FALSE(failed.ok()) << "read " << failed.frames << " frames of " << kFrames;
    EXPECT_EQ(failed.problem, SoundFileProblem::damaged);
    EXPECT_TRUE(!failed.samples || failed.samples->empty());

    const SoundFileData again = read_sound_file(path);
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.frames, kFrames);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFileReadError,
                         ::testing::Values(Format{"Wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav"},
                                           Format{"Flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                                  "flac"},
                                           Format{"Ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The settings and the library's list: a read error part way is no file,
// neither the bytes before it nor an exception out of the reading.
TEST(TextFileReadError, GivesNothing) {
    TempDir dir;
    const std::string path = dir.file("liste.txt");
    write_bytes(path, std::string(100000, 'a'));
    std::optional<std::string> bytes;
    {
        const FailingReads fault(path, 50000);
        EXPECT_NO_THROW(bytes = read_file_bytes(path));
    }
    EXPECT_FALSE(bytes.has_value()) << bytes->size() << " bytes";
    EXPECT_EQ(read_file_bytes(path)->size(), 100000u);
}

}  // namespace
