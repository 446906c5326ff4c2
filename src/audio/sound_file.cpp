#include "audio/sound_file.h"

#ifdef _WIN32
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <windows.h>
#endif
#include <fcntl.h>
#include <sndfile.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

#ifdef _WIN32
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            size);
    return wide;
}
#endif

SNDFILE* open_utf8(const std::string& path, int mode, SF_INFO* info) {
#ifdef _WIN32
    return sf_wchar_open(widen(path).c_str(), mode, info);
#else
    return sf_open(path.c_str(), mode, info);
#endif
}

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// How many frames to reserve for channel 0. A header's count is trusted only
// when the file is large enough to plausibly hold it (64 frames per byte is
// beyond any usual codec); otherwise the samples grow as they are read.
std::int64_t frames_to_reserve(const std::string& path, const SF_INFO& info) {
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX) return 0;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(fs_path(path), ec);
    if (ec) return 0;
    const std::uintmax_t plausible = bytes * 64 + 65536;
    return static_cast<std::uintmax_t>(info.frames) <= plausible ? info.frames : 0;
}

// The MP3 decoder under libsndfile prints notes on the standard error about
// damaged frames; the program logs nothing, so the standard error is sent to
// the null device while a file is decoded. Nested and concurrent uses share
// one redirection.
class QuietStderr {
public:
    QuietStderr() {
        std::lock_guard lock(mutex());
        if (users()++ > 0) return;
        std::fflush(stderr);
#ifdef _WIN32
        const int null_fd = _open("NUL", _O_WRONLY);
        saved() = null_fd >= 0 ? _dup(2) : -1;
        if (saved() >= 0) _dup2(null_fd, 2);
        if (null_fd >= 0) _close(null_fd);
#else
        const int null_fd = ::open("/dev/null", O_WRONLY);
        saved() = null_fd >= 0 ? ::dup(2) : -1;
        if (saved() >= 0) ::dup2(null_fd, 2);
        if (null_fd >= 0) ::close(null_fd);
#endif
    }
    ~QuietStderr() {
        std::lock_guard lock(mutex());
        if (--users() > 0 || saved() < 0) return;
        std::fflush(stderr);
#ifdef _WIN32
        _dup2(saved(), 2);
        _close(saved());
#else
        ::dup2(saved(), 2);
        ::close(saved());
#endif
        saved() = -1;
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& users() {
        static int n = 0;
        return n;
    }
    static int& saved() {
        static int fd = -1;
        return fd;
    }
};

// Long signals fill hundreds of megabytes; on Linux, asking for huge pages
// cuts the page faults of that first filling by a factor of 512.
void prefer_huge_pages(std::vector<double>& v) {
#ifdef __linux__
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(double);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = end & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)v;
#endif
}

SoundFileData failure(std::string why) {
    SoundFileData d;
    d.error = std::move(why);
    return d;
}

}  // namespace

namespace {

// The first `kept` channels of the file, interleaved.
SoundFileData read_channels(const std::string& utf8_path, const ReadProgress& progress,
                            std::int64_t block_frames, int kept) {
    if (utf8_path.empty()) return failure("no file name");
    try {
        // Only a regular file (or a link to one) is opened: a FIFO or a device
        // would block the opening or the reading for good.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::status(fs_path(utf8_path), ec)))
            return failure("not a regular file");
        const QuietStderr quiet;
        SF_INFO info{};
        SndfileHandle file(open_utf8(utf8_path, SFM_READ, &info));
        if (!file) return failure(sf_strerror(nullptr));
        if (info.channels < 1 || info.samplerate < 1) return failure("invalid channels or rate");
        if (info.channels < kept) {
            SoundFileData few = failure("not enough channels");
            few.channels = info.channels;
            return few;
        }

        SoundFileData d;
        d.channels = info.channels;
        d.samplerate = info.samplerate;
        d.samples = std::make_shared<std::vector<double>>();
        std::vector<double>& out = *d.samples;
        try {
            out.reserve(static_cast<std::size_t>(frames_to_reserve(utf8_path, info) * kept));
            prefer_huge_pages(out);
        } catch (const std::bad_alloc&) {
            // The header's count may be absurd: grow as the frames come instead.
        }

        // Keep the block buffer near 4 MB whatever the channel count.
        const std::int64_t channels = info.channels;
        const std::int64_t block = std::clamp<std::int64_t>(
            std::min(block_frames, (std::int64_t{1} << 19) / channels), 1, std::int64_t{1} << 24);
        std::vector<double> buffer(static_cast<std::size_t>(block * channels));
        const bool known_length = info.frames > 0 && info.frames != SF_COUNT_MAX;
        for (;;) {
            const sf_count_t got = sf_readf_double(file.get(), buffer.data(), block);
            if (got <= 0) break;
            for (sf_count_t i = 0; i < got; ++i)
                for (int c = 0; c < kept; ++c) {
                    const double v = buffer[static_cast<std::size_t>(i * channels + c)];
                    out.push_back(std::isfinite(v) ? v : 0.0);
                }
            if (progress) {
                const double done = known_length
                                        ? std::min(1.0, static_cast<double>(out.size() / kept) /
                                                            static_cast<double>(info.frames))
                                        : 0.0;
                if (!progress(done)) {
                    SoundFileData stopped = failure("reading cancelled");
                    stopped.cancelled = true;
                    return stopped;
                }
            }
        }
        if (out.empty()) {
            const int code = sf_error(file.get());
            return failure(code != SF_ERR_NO_ERROR ? sf_strerror(file.get()) : "no frame");
        }
        // A header that claimed far more frames than were read leaves spare room.
        if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
        d.frames = static_cast<std::int64_t>(out.size()) / kept;
        return d;
    } catch (const std::bad_alloc&) {
        return failure("not enough memory to read the file");
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

}  // namespace

SoundFileData read_sound_file(const std::string& utf8_path, const ReadProgress& progress,
                              std::int64_t block_frames) {
    return read_channels(utf8_path, progress, block_frames, 1);
}

SoundFileData read_two_channels(const std::string& utf8_path) {
    return read_channels(utf8_path, {}, 65536, 2);
}

bool write_wav_16(const std::string& utf8_path, std::span<const double> samples, int samplerate,
                  std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (utf8_path.empty()) return fail("no file name");
    if (samplerate < 1) return fail("invalid sample rate");
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!sf_format_check(&info)) return fail("format refused");

    SNDFILE* raw = open_utf8(utf8_path, SFM_WRITE, &info);
    if (!raw) return fail(sf_strerror(nullptr));
    SndfileHandle file(raw);
    sf_command(raw, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    constexpr std::size_t kBlock = std::size_t{1} << 16;
    for (std::size_t start = 0; start < samples.size(); start += kBlock) {
        const std::size_t count = std::min(kBlock, samples.size() - start);
        const sf_count_t written =
            sf_writef_double(raw, samples.data() + start, static_cast<sf_count_t>(count));
        if (written != static_cast<sf_count_t>(count)) return fail(sf_strerror(raw));
    }
    if (sf_close(file.release()) != 0) return fail("the file could not be completed");
    if (error) error->clear();
    return true;
}
