#pragma once
// Sound files made by the tests, in a temporary folder removed afterwards.
#include <sndfile.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <numbers>
#include <random>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ =
            std::filesystem::temp_directory_path() /
            ("vt_test_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes frames given by `sample(frame, channel)` with libsndfile; false if
// the format can't be written here.
inline bool write_test_sound(const std::string& path, int format, int channels, int samplerate,
                             std::int64_t frames,
                             const std::function<double(std::int64_t, int)>& sample) {
    SF_INFO info{};
    info.samplerate = samplerate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<double> block;
    for (std::int64_t start = 0; start < frames; start += 4096) {
        const std::int64_t count = std::min<std::int64_t>(4096, frames - start);
        block.resize(static_cast<std::size_t>(count * channels));
        for (std::int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i * channels + c)] = sample(start + i, c);
        if (sf_writef_double(f, block.data(), count) != count) {
            sf_close(f);
            return false;
        }
    }
    return sf_close(f) == 0;
}

inline double sine(std::int64_t i, double hz, int samplerate, double amplitude = 1.0) {
    return amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / samplerate);
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sparse file (no disk taken) whose WAV header claims `data_bytes` of mono
// samples of `bits` bits (8, 16 or 24 PCM, 32 float) at `rate`, and whose
// size holds them: a sound as large as one likes, read as silence.
inline void write_sparse_wav(const std::string& path, int bits, std::uint64_t data_bytes,
                             int rate = 48000) {
    auto le32 = [](std::uint64_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    const int frame = bits / 8;
    const std::string header = "RIFF" + le32(std::min<std::uint64_t>(data_bytes + 36, 0xFFFFFFFF)) +
                               "WAVEfmt " + le32(16) + le16(bits == 32 ? 3 : 1) + le16(1) +
                               le32(rate) + le32(rate * frame) + le16(frame) + le16(bits) + "data" +
                               le32(data_bytes);
    write_bytes(path, header);
    std::filesystem::resize_file(path, header.size() + data_bytes);
}

#ifndef _WIN32
// Makes a FIFO at `path` and runs `f` (which opens it) on a thread. Opening a
// FIFO waits for a writer: if `f` hasn't returned after 5 s, a writer comes
// and goes so that the test ends (and fails) instead of hanging. Returns
// whether `f` returned by itself in time.
template <typename F>
bool returns_without_a_writer(const std::string& path, F&& f) {
    if (mkfifo(path.c_str(), 0600) != 0) return false;
    auto done = std::async(std::launch::async, std::forward<F>(f));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = ::open(path.c_str(), O_WRONLY);
    if (writer >= 0) ::close(writer);
    done.get();
    return false;
}
#endif
