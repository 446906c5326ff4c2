#pragma once
// What a running input stream has delivered, for a meter on another thread:
// how many frames so far, and the peak since the meter last looked. The audio
// callback writes it without locks, waits or allocations; one other thread
// reads it a few times a second. Also the arithmetic of the meter's display.
#include <atomic>
#include <cstdint>
#include <string>

class InputMeter {
public:
    // Audio thread. `frames` samples arrived after `lost_before` frames that
    // the device lost (they count as recorded time: the recording keeps them
    // as silence).
    void add_block(const float* samples, std::int64_t frames, std::int64_t lost_before) noexcept;

    // Any thread. Frames recorded so far, lost ones included.
    std::int64_t frames() const noexcept { return frames_.load(std::memory_order_relaxed); }
    // The reading thread only. The largest |sample| since the previous call
    // (0 when nothing arrived), and the count starts again.
    float take_peak() noexcept { return peak_.exchange(0.0f, std::memory_order_relaxed); }

private:
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);
    std::atomic<std::int64_t> frames_{0};
    std::atomic<float> peak_{0.0f};
};

// The largest |sample| of a block; what is not a number counts for nothing.
float block_peak(const float* samples, std::int64_t count) noexcept;

// A sample at full scale: as loud as the input can go. The largest 16-bit
// sample, 32767 / 32768, already counts, since most inputs deliver 16 bits.
inline constexpr float kFullScale = 32767.0f / 32768.0f;
inline bool reaches_full_scale(float peak) { return peak >= kFullScale; }

// A peak in dB below full scale, 20 log10(peak), no lower than `floor_db`.
double peak_dbfs(float peak, double floor_db = -60.0);

// Recorded time as a clock shows it, "m:ss" (seconds cut, not rounded):
// "0:00", "0:59", "1:00", "12:05", "125:00".
std::string elapsed_text(std::int64_t frames, int rate);

// Keeps a saturation warning up for `hold_ms` after the last peak that
// reached full scale, so that the few clipped milliseconds of a clap are
// seen. Times in milliseconds from any fixed origin.
class SaturationHold {
public:
    explicit SaturationHold(std::int64_t hold_ms = 1000) : hold_ms_(hold_ms) {}
    // Whether the warning shows after a reading at `now_ms`.
    bool update(float peak, std::int64_t now_ms);

private:
    std::int64_t hold_ms_;
    bool seen_ = false;
    std::int64_t last_ms_ = 0;
};
