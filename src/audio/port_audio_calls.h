#pragma once
// Inside the PortAudio device: its shared state, and how a call that may hang
// on a stalled sound server is made without making its caller wait for long.
// Not for use outside src/audio.
#include <portaudio.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "audio/port_audio_device.h"

struct PortAudioDevice::Impl {
    PortAudioTimeouts timeouts;

    // The state below. Held only briefly, never across a call that may hang.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool initialising = false;  // the first initialisation has not ended yet
    bool initialised = false;
    bool refreshing = false;
    std::optional<InputInfo> input_info;  // of the last enumeration
    int open_streams = 0;                 // also those still closing in the background
    int background = 0;                   // calls still running on threads of their own
    int hanging = 0;                      // calls given up on that still have not returned

    PaStream* input = nullptr;
    std::shared_ptr<struct InputStream> input_state;
    PaStream* output = nullptr;
    std::shared_ptr<struct Playback> playback;

    // Shared by the stream calls, exclusive for (re-)initialisation.
    std::shared_timed_mutex library;

    // Pa_Initialize and what it tells of the default input. Holds `library`
    // exclusively meanwhile (the caller takes it).
    void initialise();
    void stream_closed();
    // Waits, at most the answer timeout, for the first initialisation; false
    // when it has not ended or failed.
    bool ready();
    // Whether a call given up on still hangs: the device does not answer.
    bool unresponsive() const;
};

using ImplPtr = std::shared_ptr<PortAudioDevice::Impl>;

// Runs `job` on a thread of its own that the destructor waits for (bounded).
void run_in_background(const ImplPtr& impl, std::function<void()> job);

// How a call that may hang is made: a question is not even asked while the
// device does not answer; a clean-up (stopping, closing) is always made, but
// nobody waits for it then.
enum class CallKind { question, clean_up };
enum class CallResult {
    answered,  // the job ran to its end within the answer timeout
    given_up,  // the job runs on, late: `late` follows it on its thread
    refused,   // a question to a device that does not answer: the job never ran
};

// Runs `job` on a thread of its own, holding the library (shared, or
// exclusive), and waits for it at most the answer timeout; when it is given
// up on, `late` runs on that thread after it. While a call given up on still
// hangs the device is taken as not answering, so that a stalled server
// leaves at most one waiting thread behind per call it stalled.
CallResult run_bounded(const ImplPtr& impl, std::function<void()> job,
                       std::function<void()> late = {}, bool exclusive = false,
                       CallKind kind = CallKind::question);
inline CallResult clean_up(const ImplPtr& impl, std::function<void()> job,
                           std::function<void()> late = {}) {
    return run_bounded(impl, std::move(job), std::move(late), false, CallKind::clean_up);
}

// Opens (and for an output, starts) a stream on the default device of its
// direction, bounded as above; the stream counts as open until closed.
struct OpenedStream {
    AudioError error;
    PaStream* stream = nullptr;
};
// A live input is opened at the device's low latency (the live view shows
// what comes at once); the others at its high latency.
enum class StreamDirection { input, output, live_input };
// `user` is handed to the callback, and kept alive until a stream opened
// after the call was given up on is closed.
OpenedStream open_default_stream(const ImplPtr& impl, StreamDirection direction, int rate,
                                 PaStreamCallback* callback, std::shared_ptr<void> user,
                                 std::function<void(PaStream*)> before_start = {});

// Silences the console output of ALSA, JACK and PortAudio.
void silence_library_noise();

AudioError pa_error(const char* what, PaError err);
inline const AudioError kNoAnswer = "the sound device does not answer";
