#pragma once
// The microphone live: a mono input stream whose callback copies each block
// into a pre-allocated lock-free ring, and a history of the last seconds that
// one reader thread (the window's) fills from that ring and reads frames
// from. The callback never locks, waits or allocates; every array is taken
// when the capture starts, so the memory stays the same however long it runs.
//
// Threads: start() and stop() may block on the device (a worker); the audio
// thread runs the callback; one reader calls pull() and the history's
// accessors, and no one else touches the history while it may.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/audio_device.h"
#include "audio/spsc_ring.h"

struct LiveCaptureOptions {
    double history_seconds = 10.0;  // what the history keeps
    double ring_seconds = 1.0;      // how far the reader may fall behind
    // No block for this long while running: the device is taken as lost.
    std::chrono::milliseconds stall_timeout{2000};
};

// Sample positions count every frame of the stream from its start (lost
// frames included, kept as silence), so that a position is a time.
class LiveCapture {
public:
    using Clock = std::chrono::steady_clock;

    explicit LiveCapture(LiveCaptureOptions options = {});
    ~LiveCapture();  // a stream still open is stopped
    LiveCapture(const LiveCapture&) = delete;
    LiveCapture& operator=(const LiveCapture&) = delete;

    // The memory a capture at `rate` takes, all of it taken at start(): the
    // one figure to account for it.
    static std::size_t memory_bytes(int rate, const LiveCaptureOptions& options = {});

    // Takes the memory, then opens and starts the stream at `rate` on
    // `device`, which must outlive the capture. On failure nothing stays open.
    AudioError start(AudioDevice& device, int rate);
    // Stops and closes the stream (may block on a device that hangs, then
    // fails). What the history holds stays readable.
    AudioError stop();

    int rate() const { return rate_; }
    bool running() const { return device_ != nullptr; }
    // Any thread, while running: the stream ended by itself or no block came
    // for the stall timeout. Asks the device whether its stream runs.
    bool device_lost();

    // ---- Reader thread ----
    // Moves what the callback delivered into the history; returns how many
    // frames came.
    std::int64_t pull();
    // Frames received so far: the position just after the newest one.
    std::int64_t end() const { return end_; }
    // The oldest position the history still holds.
    std::int64_t begin() const;
    // `count` samples from `first`, contiguous; valid until the next pull().
    // The range must lie within [begin(), end()).
    const float* samples(std::int64_t first) const;
    // When the sample at `position` was captured, from the newest block's
    // time (nothing before the first block).
    std::optional<Clock::time_point> capture_time(std::int64_t position) const;
    // Blocks that found the ring full (their frames kept as silence).
    std::int64_t dropped_blocks() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Stamp {
        std::int64_t first = 0;  // position of the block's first frame
        Clock::time_point captured;
    };

    void on_block(const float* samples, std::int64_t frames, std::int64_t lost_before,
                  Clock::time_point captured) noexcept;
    // Audio thread: pushes silence owed for frames lost before; false when
    // the ring is full.
    bool push_silence() noexcept;
    void write_history(const float* s, std::size_t n);

    LiveCaptureOptions options_;
    AudioDevice* device_ = nullptr;
    int rate_ = 0;
    std::unique_ptr<SpscRing<float>> ring_;
    std::unique_ptr<SpscRing<Stamp>> stamps_;

    // Audio thread only.
    std::int64_t pushed_ = 0;       // frames pushed, silence included
    std::int64_t owed_silence_ = 0;  // lost frames not yet pushed

    // Reader only. The history is kept twice over (each sample at i and at
    // i + capacity), so that any run of it is contiguous.
    std::unique_ptr<float[]> history_;
    std::size_t capacity_ = 0;
    std::int64_t end_ = 0;
    std::optional<Stamp> newest_stamp_;

    std::atomic<std::int64_t> blocks_{0};
    std::atomic<std::int64_t> dropped_{0};
    // device_lost()'s view of the blocks, and since when it saw none.
    std::int64_t seen_blocks_ = -1;
    Clock::time_point last_activity_;
};
