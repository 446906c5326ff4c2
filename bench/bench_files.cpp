/*
 * Synthesises stereo test tones on demand and reads them back through libsndfile as a plain
 * baseline. bench_wav looks a length up in a map and, on a miss, has write_wav fill a file in the
 * BenchFolder directory before the path is recorded. Folder, map and mutex are function statics,
 * so callers share them until static objects are destroyed.
 */
#include "bench_files.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

class BenchFolder {
public:
    BenchFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("vt_bench_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    // A filesystem error lands in ec instead of being thrown, since an exception leaving a
    // destructor would end the program.
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void write_wav(const std::string& path, int minutes) {
    constexpr int kRate = 44100;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path);
    // Starting with a 64-bit factor keeps the whole product in 64 bits; 60 minutes gives
    // 158,760,000 frames.
    const std::int64_t frames = std::int64_t{minutes} * 60 * kRate;
    constexpr std::int64_t kBlock = 1 << 16;
    std::vector<short> block(2 * kBlock);
    for (std::int64_t start = 0; start < frames; start += kBlock) {
        // The last block may be short: 10 minutes is 26,460,000 frames, so 403 full blocks and
        // 48,992 frames more.
        const std::int64_t count = std::min(kBlock, frames - start);
        for (std::int64_t i = 0; i < count; ++i) {
            // Time comes from the absolute frame index, so the tones continue without a phase jump
            // between blocks.
            const double t = static_cast<double>(start + i) / kRate;
            block[2 * i] = static_cast<short>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
            block[2 * i + 1] = static_cast<short>(9000 * std::sin(2 * std::numbers::pi * 660 * t));
        }
        sf_writef_short(f, block.data(), count);
    }
    sf_close(f);
}

}  // namespace

const std::string& bench_wav(int minutes) {
    static std::mutex mutex;
    static BenchFolder folder;
    static std::map<int, std::string> files;
    // Held while the file is written too, so two threads asking for one length can't both write
    // it.
    std::lock_guard lock(mutex);
    auto it = files.find(minutes);
    if (it == files.end()) {
        const std::string path =
            (folder.path() / ("vt_bench_" + std::to_string(minutes) + "min.wav")).string();
        write_wav(path, minutes);
        // Reached only if write_wav didn't throw, so a failed length is tried again next time. Map
        // nodes don't move, which keeps returned references valid as entries are added.
        it = files.emplace(minutes, path).first;
    }
    return it->second;
}

bool bare_read_file(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    std::vector<double> all(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_double(f, all.data(), info.frames);
    sf_close(f);
    volatile double sink = all.empty() ? 0.0 : all[all.size() / 2];
    (void)sink;
    return read == info.frames;
}
