#pragma once
// A microphone recording of free length. The audio callback copies each block
// into a pre-allocated lock-free ring; a drain thread of the recorder moves the
// samples into a growing array of 32-bit floats while the recording runs, so
// the callback never locks, waits or allocates and the length is bounded only
// by memory. Frames lost on the way (a full ring, an input overflow of the
// device) are replaced by silence of their length, so that the time axis of
// the recording stays true.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "audio/audio_device.h"
#include "audio/input_meter.h"
#include "audio/spsc_ring.h"
#include "platform/memory_promise.h"

struct RecorderOptions {
    double ring_seconds = 8.0;  // how far the drain thread may fall behind
    std::chrono::milliseconds drain_period{20};
    // No block for this long while recording: the device is taken as lost.
    std::chrono::milliseconds stall_timeout{3000};
    // Tests only: growing the samples beyond this many fails as when memory
    // runs out (0: no limit). Beyond tests, each growth is checked against
    // the memory the system has available.
    std::size_t memory_limit_samples = 0;
    // Tests only: the memory the system says it has available (empty: the
    // system's own figure).
    std::function<std::optional<std::uint64_t>()> available_memory;
};

struct RecordingResult {
    // Every frame, lost ones as silence, in order. Also when the recording
    // failed part way (a lost device, the memory full): the frames captured
    // up to the fault, which are the user's and are never thrown away.
    std::vector<double> samples;
    AudioError error;                 // set when the recording failed
    std::int64_t dropped_blocks = 0;  // blocks that found the ring full
    std::int64_t lost_frames = 0;     // frames replaced by silence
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
    // recording runs, when no block arrived, when the device was lost or
    // memory ran out; the samples captured until then come with the error.
    RecordingResult stop();

    bool is_recording() const { return recording_.load(); }
    // Frames kept so far (lost ones as silence), as the drain thread has
    // them: what stop() will give, but for the last few milliseconds.
    std::int64_t frames_kept() const { return kept_.load(); }
    // Whether the running recording has lost its device (stream ended by
    // itself, or no block for `stall_timeout`) or has run out of memory;
    // stop() will then fail.
    bool device_lost() const { return lost_.load() || out_of_memory_.load(); }
    // Blocks until the device is lost (true) or `stop` is requested (false).
    bool wait_for_loss(std::stop_token stop);
    std::int64_t dropped_blocks() const { return dropped_.load(); }
    // The meter of the recording started last (frames so far, peak), fed by
    // the callback; it outlives the recorder. Null before the first start().
    std::shared_ptr<InputMeter> meter() const { return meter_; }

private:
    // Where frames went missing: `count` frames before the frame that would
    // have been at `position`.
    struct Gap {
        std::uint64_t position = 0;
        std::int64_t count = 0;
    };

    void on_block(const float* samples, std::int64_t frames, std::int64_t lost_before) noexcept;
    void drain_loop();
    void drain_now();
    // Make room for `n` more samples if the memory allows; returns how many
    // fit (fewer than `n` when the memory is full).
    std::size_t room_for(std::size_t n);
    // Both keep what fits, then throw std::bad_alloc if not all did.
    void append(const float* samples, std::size_t n);
    void append_silence(std::int64_t n);

    RecorderOptions options_;
    AudioDevice* device_ = nullptr;
    std::unique_ptr<SpscRing<float>> ring_;
    std::unique_ptr<SpscRing<Gap>> gaps_;
    std::shared_ptr<InputMeter> meter_;
    // Audio thread only (read by stop() once the stream is closed).
    std::uint64_t pushed_ = 0;
    Gap pending_gap_;

    // Drain thread while running, then stop().
    std::vector<float> samples_;
    MemoryPromise promise_;  // what the stop will still need, in the process's account
    std::deque<Gap> known_gaps_;
    std::uint64_t taken_ = 0;  // samples taken from the ring
    std::int64_t lost_frames_ = 0;

    std::atomic<bool> recording_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> out_of_memory_{false};
    std::atomic<std::int64_t> blocks_{0};
    std::atomic<std::int64_t> dropped_{0};
    std::atomic<std::int64_t> kept_{0};

    std::thread drain_thread_;
    std::mutex drain_mutex_;  // drain thread's sleep only; never the callback
    std::condition_variable drain_wake_;
    std::condition_variable_any lost_changed_;
    bool drain_quit_ = false;
};
