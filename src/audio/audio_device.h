#pragma once
// The sound device as the program uses it: a few queries, a mono input stream
// with a callback, a blocking stereo recording and the playback of a buffer.
// The program runs on PortAudioDevice; tests inject FakeAudioDevice.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Empty when the call succeeded; otherwise a short account of what went wrong
// (for tests and debugging: the user only ever sees the microphone message).
using AudioError = std::optional<std::string>;

struct InputInfo {
    int max_input_channels = 0;
    double default_high_input_latency = 0.0;  // seconds
};

// Called on the audio thread with one block of mono samples, valid only during
// the call, and the number of frames the device lost just before it (input
// overflow), 0 normally. It must not block, lock or allocate.
using InputCallback =
    std::function<void(const float* samples, std::int64_t frames, std::int64_t lost_before)>;

// As InputCallback, with the time at which the block's first sample was
// captured, on the steady clock (for the live view's latency).
using TimedInputCallback =
    std::function<void(const float* samples, std::int64_t frames, std::int64_t lost_before,
                       std::chrono::steady_clock::time_point captured)>;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Enumerates the devices again (so that a microphone or a sound server that
    // appeared after start is seen). Does nothing and returns false while any
    // stream of this device is open.
    virtual bool refresh() = 0;

    // Whether the default output device can play one channel of float32 at
    // `rate`: the format check only, no stream is opened.
    virtual bool is_output_rate_supported(int rate) = 0;

    // The default input device, or nothing when there is none or its
    // information can't be had.
    virtual std::optional<InputInfo> default_input() = 0;

    // Mono input stream on the default input device, float32; block size and
    // latency are the library's. One stream at a time. Stopping and closing
    // never hang: a device that doesn't answer is left to finish in the
    // background and the call fails.
    virtual AudioError open_input(int rate, InputCallback callback) = 0;
    // The same stream, each block with its capture time. By default the time
    // is the block's arrival less its own length: a device that knows when
    // its input was captured says so instead.
    virtual AudioError open_timed_input(int rate, TimedInputCallback callback) {
        if (rate <= 0) return "invalid sample rate";
        return open_input(rate, [callback = std::move(callback), rate](
                                    const float* s, std::int64_t n, std::int64_t lost) {
            using namespace std::chrono;
            const auto length = duration_cast<steady_clock::duration>(duration<double>(double(n) / rate));
            callback(s, n, lost, steady_clock::now() - length);
        });
    }
    virtual AudioError start_input() = 0;
    virtual AudioError stop_input() = 0;
    virtual AudioError close_input() = 0;
    // False once a started input stream has ended by itself (device gone).
    virtual bool input_running() = 0;

    // Whether the default input device can record two channels of float32 at
    // `rate`: the format check only, no stream is opened.
    virtual bool is_stereo_input_rate_supported(int rate) = 0;

    // Records `frames` frames of two channels at `rate` from the default input
    // device, with `suggested_latency` seconds, and returns when all are in.
    // `interleaved` then holds frames × 2 samples (left, right, left, ...).
    // A `stop` request ends it early with an error.
    virtual AudioError record_stereo(int rate, std::int64_t frames, double suggested_latency,
                                     std::vector<float>& interleaved,
                                     std::stop_token stop = {}) = 0;

    // Starts playing `samples` (one channel) at `rate` on the default output
    // device and returns at once; a playback already running is stopped first.
    virtual AudioError play(std::vector<float> samples, int rate) = 0;
    // Blocks until the playback has played to its end, or `stop` is requested
    // (the sound then stops at once), or the device failed: stalled or gone,
    // which gives the error. The stream is closed on return (a close that
    // hangs is left to finish in the background). Call it from the thread that
    // started the playback; it may block, so never from the main thread.
    virtual AudioError wait_playback(std::stop_token stop = {}) = 0;
    // Stops the playback; may block like any device call. The program stops a
    // playback through wait_playback's `stop` instead.
    virtual void stop_playback() = 0;
};
