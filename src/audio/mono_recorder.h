#pragma once
// A microphone recording of free length. The audio callback copies each block
// into a pre-allocated lock-free ring; a drain thread of the recorder moves the
// samples into a growing vector while the recording runs, so the callback never
// locks, waits or allocates and the length is bounded only by memory.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_device.h"
#include "audio/spsc_ring.h"

struct RecorderOptions {
    double ring_seconds = 8.0;  // how far the drain thread may fall behind
    std::chrono::milliseconds drain_period{20};
    // No block for this long while recording: the device is taken as lost.
    std::chrono::milliseconds stall_timeout{3000};
};

struct RecordingResult {
    std::vector<double> samples;  // every frame received, in arrival order
    AudioError error;             // set when the recording failed
    std::int64_t dropped_blocks = 0;
};

class MonoRecorder {
public:
    explicit MonoRecorder(RecorderOptions options = {});
    ~MonoRecorder();  // a recording still running is stopped and dropped
    MonoRecorder(const MonoRecorder&) = delete;
    MonoRecorder& operator=(const MonoRecorder&) = delete;

    // Opens and starts a mono input stream at `rate` on `device`. On failure
    // nothing stays open and is_recording() is false. `device` must outlive
    // the recording.
    AudioError start(AudioDevice& device, int rate);

    // Stops and closes the stream and returns the samples. Fails when no
    // recording runs, when no block arrived, or when the device was lost.
    RecordingResult stop();

    bool is_recording() const { return recording_.load(); }
    // Whether the running recording has lost its device (stream ended by
    // itself, or no block for `stall_timeout`); stop() will then fail.
    bool device_lost() const { return lost_.load(); }
    std::int64_t dropped_blocks() const { return dropped_.load(); }

private:
    void on_block(const float* samples, std::int64_t frames) noexcept;
    void drain_loop();
    void drain_now();

    RecorderOptions options_;
    AudioDevice* device_ = nullptr;
    std::unique_ptr<SpscRing<float>> ring_;
    std::vector<double> samples_;  // drain thread while running, then stop()

    std::atomic<bool> recording_{false};
    std::atomic<bool> lost_{false};
    std::atomic<std::int64_t> blocks_{0};
    std::atomic<std::int64_t> dropped_{0};

    std::thread drain_thread_;
    std::mutex drain_mutex_;  // drain thread's sleep only; never the callback
    std::condition_variable drain_wake_;
    bool drain_quit_ = false;
};
