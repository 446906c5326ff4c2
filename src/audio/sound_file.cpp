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
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/memory.h"
#include "platform/memory_promise.h"
#include "platform/safe_file.h"

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

SNDFILE* open_path(const std::filesystem::path& path, int mode, SF_INFO* info) {
#ifdef _WIN32
    return sf_wchar_open(path.c_str(), mode, info);
#else
    return sf_open(path.c_str(), mode, info);
#endif
}

// The header's frame count when the file is large enough to plausibly hold
// it (64 frames per byte is beyond any usual codec); nothing otherwise, and
// the samples then grow as they are decoded.
std::optional<std::int64_t> plausible_frames(const std::filesystem::path& path,
                                             const SF_INFO& info) {
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    const std::uintmax_t plausible = bytes * 64 + 65536;
    if (static_cast<std::uintmax_t>(info.frames) > plausible) return std::nullopt;
    return info.frames;
}

// Bytes a frame takes in a file whose samples are stored as they are (PCM and
// the like), 0 for the compressed ones.
std::int64_t fixed_frame_bytes(const SF_INFO& info) {
    // FLAC names its samples PCM too, but compresses them.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return 0;
    std::int64_t sample = 0;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            sample = 1;
            break;
        case SF_FORMAT_PCM_16:
            sample = 2;
            break;
        case SF_FORMAT_PCM_24:
            sample = 3;
            break;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            sample = 4;
            break;
        case SF_FORMAT_DOUBLE:
            sample = 8;
            break;
        default:
            return 0;
    }
    return sample * info.channels;
}

// The most frames the file can hold when its samples have a fixed size: its
// size says so whatever its header claims (a header may claim no length at
// all, as in a stream).
std::optional<std::int64_t> frames_in_size(const std::filesystem::path& path, const SF_INFO& info) {
    const std::int64_t frame = fixed_frame_bytes(info);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (frame <= 0 || ec) return std::nullopt;
    return static_cast<std::int64_t>(bytes / static_cast<std::uintmax_t>(frame));
}

// The header's count, as far as the file can hold it.
std::optional<std::int64_t> claimed_frames(const std::filesystem::path& path, const SF_INFO& info) {
    std::optional<std::int64_t> claimed = plausible_frames(path, info);
    if (const std::optional<std::int64_t> most = frames_in_size(path, info))
        claimed = claimed ? std::min(*claimed, *most) : *most;
    return claimed;
}

// Whether the system refuses to open a file that exists for its access
// rights (rather than for a read error).
bool refused_by_access_rights(const std::filesystem::path& path) {
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (f) {
        std::fclose(f);
        return false;
    }
    return errno == EACCES || errno == EPERM;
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

// Long signals fill hundreds of megabytes of fresh memory. On Linux the room
// taken for them asks for huge pages (512 times fewer page faults), and its
// pages are faulted in ahead of the reading by a thread of their own, in steps
// on the second core, instead of one by one as the samples arrive. A step holds
// the process's memory map while it runs, and the window thread's own page
// faults can queue behind it: steps of 32 MB held it up to 100 ms where the
// system clears memory slowly, steps of 4 MB under 20 ms, for the same speed.
class RoomWarmer {
public:
    explicit RoomWarmer(std::vector<double>& v) {
#ifdef __linux__
        constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
        const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
        const std::uintptr_t end = begin + v.capacity() * sizeof(double);
        const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t last = end & ~(kHuge - 1);
        if (last <= first) return;
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        if (last - first < (std::uintptr_t{64} << 20)) return;
        try {
            warmer_ = std::thread([this, first, last] {
                constexpr std::uintptr_t kStep = std::uintptr_t{4} << 20;
                for (std::uintptr_t at = first; at < last && !done_.load(); at += kStep)
                    if (madvise(reinterpret_cast<void*>(at), std::min(kStep, last - at),
                                MADV_POPULATE_WRITE) != 0)
                        return;  // an older kernel: the faults come one by one
            });
        } catch (const std::system_error&) {
        }
#endif
#else
        (void)v;
#endif
    }
    ~RoomWarmer() { stop(); }
    // Before the room moves (a growth): the old one is warmed no more.
    void stop() {
        done_ = true;
        if (warmer_.joinable()) warmer_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread warmer_;
};

// Whether the file's last byte can still be read. Some decoders (FLAC's)
// end a stream early on a read error without a word, and a file that gave
// fewer frames than its header claimed is then either cut short, which is
// read as it is, or on a medium that fails or was taken away (a USB key
// pulled out mid-read), which this tells.
bool end_still_readable(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.seekg(-1, std::ios::end)) return false;
    char last = 0;
    return static_cast<bool>(file.get(last));
}

SoundFileData failure(SoundFileProblem problem, std::string why) {
    SoundFileData d;
    d.problem = problem;
    d.error = std::move(why);
    return d;
}

SoundFileData too_large(std::uint64_t needed, std::optional<std::uint64_t> available) {
    SoundFileData d = failure(SoundFileProblem::too_large, "not enough memory for the sound");
    d.bytes_needed = needed;
    d.bytes_available = available.value_or(0);
    d.bytes_allowed = promisable_memory_bytes(available).value_or(0);
    return d;
}

// The checks of a reading's memory: the rule that protects the machine, then
// the process's account, in which what the reading will still touch stays
// promised until it ends.
class SoundBudget {
public:
    explicit SoundBudget(const SoundMemory& m)
        : available_(m.available ? m.available : MemoryProbe(available_memory_bytes)),
          largest_(largest_sound_bytes(m.physical ? m.physical : physical_memory_bytes())),
          large_allowed_(m.large_allowed) {}

    // Whether room for a sound of `sound` bytes may be taken, promising them
    // (all untouched yet), while the memory held now (`held`, an older room
    // being copied) is still taken. Else `refusal` says why.
    bool take(std::uint64_t sound, std::uint64_t held, SoundFileData& refusal) {
        const std::uint64_t peak = sound + held;
        if (largest_ && peak > *largest_) {
            refusal = too_large(peak, std::nullopt);
            refusal.bytes_allowed = *largest_;
            refusal.beyond_half_the_machine = true;
            return false;
        }
        if (!large_allowed_ && peak > kLargeSoundBytes) {
            refusal = failure(SoundFileProblem::large, "a sound larger than allowed");
            refusal.bytes_needed = peak;
            return false;
        }
        const std::optional<std::uint64_t> available = available_();
        if (promise_.ask(sound, available)) return true;
        refusal = too_large(peak, available);
        if (largest_) refusal.bytes_allowed = std::min(refusal.bytes_allowed, *largest_);
        return false;
    }
    // `bytes` of what was promised are now touched: the system counts them.
    void touched(std::uint64_t promised_in_all, std::uint64_t bytes) {
        promise_.lower_to(promised_in_all > bytes ? promised_in_all - bytes : 0);
    }
    std::optional<std::uint64_t> available() const { return available_(); }

private:
    MemoryProbe available_;
    std::optional<std::uint64_t> largest_;
    bool large_allowed_;
    MemoryPromise promise_;
};

// Room for at least `wanted` samples in `out`, taken only when the budget
// allows it. Doubles, or grows to `wanted` exactly when doubling would not
// fit.
bool grow_to_hold(std::vector<double>& out, std::size_t wanted, SoundBudget& budget,
                  SoundFileData& refusal) {
    if (wanted <= out.capacity()) return true;
    // Doubling, else smaller steps, never one block at a time: each step
    // copies what was read, and the old room is held until the copy is done.
    const std::size_t now = out.capacity();
    const std::uint64_t held = std::uint64_t(now) * sizeof(double);
    for (const std::size_t capacity : {std::max({now * 2, wanted, std::size_t{1} << 16}),
                                       std::max(now + now / 4, wanted), wanted}) {
        // The last refusal, of `wanted` itself, is the one told.
        if (budget.take(sound_memory_bytes(capacity), held, refusal)) {
            out.reserve(capacity);
            budget.touched(sound_memory_bytes(capacity), out.size() * sizeof(double));
            return true;
        }
    }
    return false;
}

SoundFileProblem problem_of_open_error(int code, const std::filesystem::path& path) {
    switch (code) {
        case SF_ERR_UNRECOGNISED_FORMAT:
        case SF_ERR_UNSUPPORTED_ENCODING:
            return SoundFileProblem::not_sound;
        case SF_ERR_SYSTEM:
            return refused_by_access_rights(path) ? SoundFileProblem::no_right
                                                  : SoundFileProblem::damaged;
        default:
            return SoundFileProblem::damaged;
    }
}

// A path that is no regular file (or link to one): why. A FIFO or a device
// would block the opening or the reading for good, so it is never opened.
std::optional<SoundFileData> not_a_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found ||
        (ec && ec != std::errc::permission_denied))
        return failure(SoundFileProblem::missing, "no such file");
    if (std::filesystem::is_directory(status))
        return failure(SoundFileProblem::folder, "a folder, not a file");
    if (ec) return failure(SoundFileProblem::no_right, "no right to reach the file");
    if (!std::filesystem::is_regular_file(status))
        return failure(SoundFileProblem::not_regular, "not a regular file");
    return std::nullopt;
}

}  // namespace

std::uint64_t sound_memory_bytes(std::uint64_t frames) {
    // The summary keeps a minimum and a maximum per 64 samples, and a 16th
    // of that again for each level above: 16/15 of a 32nd of the samples'
    // size. The block of the reading takes up to 4 MiB, the decoders theirs
    // (measured: 0.5 MB over the rest for a mono WAV, 1.1 MB for a stereo
    // FLAC or an Ogg Vorbis).
    return frames * 8 + frames / 4 + frames / 60 + (std::uint64_t{5} << 20);
}

std::optional<std::uint64_t> largest_sound_bytes(std::optional<std::uint64_t> physical) {
    if (!physical) return std::nullopt;
    return *physical / 2;
}

const std::vector<std::string>& sound_file_extensions() {
    static const std::vector<std::string> extensions = {"wav",  "mp3", "aiff", "flac", "ogg", "aif",
                                                        "aifc", "oga", "opus", "w64",  "caf", "au"};
    return extensions;
}

namespace {

// The first `kept` channels of the file, interleaved.
SoundFileData read_channels(const std::string& utf8_path, const ReadProgress& progress,
                            std::int64_t block_frames, int kept, const SoundMemory& memory) {
    if (utf8_path.empty()) return failure(SoundFileProblem::no_name, "no file name");
    SoundBudget budget(memory);
    try {
        const std::filesystem::path path = fs_path(utf8_path);
        if (std::optional<SoundFileData> refused = not_a_file(path)) return *refused;
        const QuietStderr quiet;
        SF_INFO info{};
        SndfileHandle file(open_path(path, SFM_READ, &info));
        if (!file) {
            const int code = sf_error(nullptr);
            return failure(problem_of_open_error(code, path), sf_error_number(code));
        }
        if (info.channels < 1 || info.samplerate < 1)
            return failure(SoundFileProblem::damaged, "invalid channels or rate");
        if (info.channels < kept) {
            SoundFileData few = failure(SoundFileProblem::damaged, "not enough channels");
            few.channels = info.channels;
            return few;
        }

        SoundFileData d;
        d.channels = info.channels;
        d.samplerate = info.samplerate;
        d.samples = std::make_shared<std::vector<double>>();
        std::vector<double>& out = *d.samples;
        // A count the file can hold is checked before anything is read: a
        // sound that can't fit is refused at once, not after minutes of
        // reading that end with the system killing the program. The samples
        // then go straight into room taken once.
        const std::optional<std::int64_t> claimed = claimed_frames(path, info);
        if (claimed) {
            SoundFileData refusal;
            if (!budget.take(sound_memory_bytes(std::uint64_t(*claimed) * kept), 0, refusal))
                return refusal;
            out.reserve(static_cast<std::size_t>(*claimed) * kept);
        }
        RoomWarmer warmer(out);

        // Keep the block buffer near 4 MB whatever the channel count.
        const std::int64_t channels = info.channels;
        const std::int64_t block = std::clamp<std::int64_t>(
            std::min(block_frames, (std::int64_t{1} << 19) / channels), 1, std::int64_t{1} << 24);
        std::vector<double> buffer(static_cast<std::size_t>(block * channels));
        const bool known_length = info.frames > 0 && info.frames != SF_COUNT_MAX;
        for (;;) {
            const sf_count_t got = sf_readf_double(file.get(), buffer.data(), block);
            if (got <= 0) break;
            // The kept channels to the front of the buffer, non-finite
            // samples as silence; then appended in one copy.
            const std::size_t n = static_cast<std::size_t>(got) * kept;
            double* b = buffer.data();
            if (kept == channels) {
                for (std::size_t i = 0; i < n; ++i) b[i] = b[i] - b[i] == 0.0 ? b[i] : 0.0;
            } else {
                for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
                    for (int c = 0; c < kept; ++c) {
                        const double v = b[i * channels + c];
                        b[i * kept + c] = v - v == 0.0 ? v : 0.0;
                    }
            }
            SoundFileData refusal;
            if (out.size() + n > out.capacity()) warmer.stop();
            if (!grow_to_hold(out, out.size() + n, budget, refusal)) return refusal;
            out.insert(out.end(), b, b + n);
            budget.touched(sound_memory_bytes(out.capacity()), out.size() * sizeof(double));
            if (progress) {
                const double done = known_length
                                        ? std::min(1.0, static_cast<double>(out.size() / kept) /
                                                            static_cast<double>(info.frames))
                                        : 0.0;
                if (!progress(done)) {
                    SoundFileData stopped =
                        failure(SoundFileProblem::cancelled, "reading cancelled");
                    stopped.cancelled = true;
                    return stopped;
                }
            }
        }
        // A read error ends the stream as the end of the file would: the
        // sound would then be shown cut short, as if whole.
        if (sf_error(file.get()) == SF_ERR_SYSTEM)
            return failure(SoundFileProblem::damaged, sf_strerror(file.get()));
        const std::int64_t frames_read = static_cast<std::int64_t>(out.size()) / kept;
        if ((!known_length || frames_read < info.frames) && !end_still_readable(path))
            return failure(SoundFileProblem::damaged, "the file can no longer be read");
        if (out.empty()) {
            const int code = sf_error(file.get());
            if (code != SF_ERR_NO_ERROR)
                return failure(SoundFileProblem::damaged, sf_strerror(file.get()));
            return failure(SoundFileProblem::no_frame, "no frame");
        }
        // A header that claimed far more frames than were read leaves spare room.
        if (out.capacity() - out.size() > out.size() / 8) out.shrink_to_fit();
        d.frames = frames_read;
        return d;
    } catch (const std::bad_alloc&) {
        return too_large(0, budget.available());
    } catch (const std::exception& e) {
        return failure(SoundFileProblem::damaged, e.what());
    }
}

}  // namespace

std::optional<std::int64_t> sound_file_frames(const std::string& utf8_path) {
    if (utf8_path.empty()) return std::nullopt;
    try {
        const std::filesystem::path path = fs_path(utf8_path);
        if (not_a_file(path)) return std::nullopt;
        const QuietStderr quiet;
        SF_INFO info{};
        SndfileHandle file(open_path(path, SFM_READ, &info));
        if (!file || info.channels < 1) return std::nullopt;
        return claimed_frames(path, info);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SoundFileData read_sound_file(const std::string& utf8_path, const ReadProgress& progress,
                              std::int64_t block_frames, const SoundMemory& memory) {
    return read_channels(utf8_path, progress, block_frames, 1, memory);
}

SoundFileData read_two_channels(const std::string& utf8_path) {
    return read_channels(utf8_path, {}, 65536, 2, {});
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

    // Written beside the target, which it replaces only once complete.
    SafeFile target(fs_path(utf8_path));
    if (!target.open()) return fail(target.error());
    SNDFILE* raw = open_path(target.temporary(), SFM_WRITE, &info);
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
    if (!target.commit()) return fail(target.error());
    if (error) error->clear();
    return true;
}
