/*
 * Makes PortAudio calls on detached threads, so that a stalled sound server delays the caller for
 * a bounded time only. run_bounded starts a job through run_in_background and waits for it; on a
 * timeout the job is left to finish alone, followed by its late clean-up. open_default_stream
 * opens streams this way. The counters in Impl change under its mutex and tell later calls whether
 * the device still answers, while the library lock keeps exclusive jobs apart from shared ones.
 */
#include "audio/port_audio_calls.h"

#include <thread>
#include <utility>

AudioError pa_error(const char* what, PaError err) {
    return std::string(what) + ": " + Pa_GetErrorText(err);
}

void PortAudioDevice::Impl::initialise() {
    silence_library_noise();
    const bool ok = Pa_Initialize() == paNoError;
    std::optional<InputInfo> info;
    if (ok) {
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        const PaDeviceInfo* d = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (d) info = InputInfo{d->maxInputChannels, d->defaultHighInputLatency};
    }
    {
        // The library calls are over by now, so the mutex is held only briefly. Both flags change
        // in one step, so ready() cannot wake between them and take a good start for a failed one.
        std::lock_guard lock(mutex);
        initialised = ok;
        initialising = false;
        input_info = info;
    }
    changed.notify_all();
}

void PortAudioDevice::Impl::stream_closed() {
    std::lock_guard lock(mutex);
    --open_streams;
}

bool PortAudioDevice::Impl::ready() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, timeouts.answer_timeout, [this] { return !initialising; });
    return initialised && !initialising;
}

bool PortAudioDevice::Impl::unresponsive() const {
    std::lock_guard lock(mutex);
    return hanging > 0 || initialising;
}

void run_in_background(const ImplPtr& impl, std::function<void()> job) {
    {
        // Counted before the thread exists, so that nobody can read zero while a job is about to
        // start.
        std::lock_guard lock(impl->mutex);
        ++impl->background;
    }
    std::thread([impl, job = std::move(job)] {
        job();
        {
            std::lock_guard lock(impl->mutex);
            --impl->background;
        }
        // The thread's own copy of `impl` keeps the condition variable alive here, even if every
        // other owner has let go.
        impl->changed.notify_all();
    }).detach();
}

CallResult run_bounded(const ImplPtr& impl, std::function<void()> job, std::function<void()> late,
                       bool exclusive, CallKind kind) {
    // ready() can use up nearly one answer timeout before the wait below begins another, so a
    // caller may be held for about two.
    const bool answering = impl->ready() && !impl->unresponsive();
    if (!answering && kind == CallKind::question) return CallResult::refused;
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool given_up = false;
    };
    auto state = std::make_shared<State>();
    if (!answering) {
        // Made all the same, so that a stream is closed once the device
        // answers again; but nobody waits for it.
        state->given_up = true;
        std::lock_guard lock(impl->mutex);
        // Raised before the thread starts, because that thread lowers it again once the job and
        // `late` are done.
        ++impl->hanging;
    }
    run_in_background(impl, [impl, state, job = std::move(job), late = std::move(late), exclusive] {
        {
            // Locked on this thread rather than the caller's, so a wait for the library also falls
            // under the caller's timeout.
            std::unique_lock<std::shared_timed_mutex> unique(impl->library, std::defer_lock);
            std::shared_lock<std::shared_timed_mutex> shared(impl->library, std::defer_lock);
            if (exclusive)
                unique.lock();
            else
                shared.lock();
            job();
        }
        bool given_up = false;
        {
            // One mutex guards both flags, so exactly one side deals with the result: either the
            // caller sees `done`, or this thread sees `given_up` and runs `late`.
            std::lock_guard lock(state->mutex);
            state->done = true;
            given_up = state->given_up;
        }
        state->changed.notify_all();
        if (!given_up) return;
        if (late) late();
        {
            std::lock_guard lock(impl->mutex);
            --impl->hanging;
        }
        impl->changed.notify_all();
    });
    if (!answering) return CallResult::given_up;
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, impl->timeouts.answer_timeout, [&] { return state->done; }))
        return CallResult::answered;
    state->given_up = true;
    std::lock_guard impl_lock(impl->mutex);
    // The state lock is still held here, so the job's thread cannot see `given_up` and lower the
    // count before it has been raised.
    ++impl->hanging;
    return CallResult::given_up;
}

OpenedStream open_default_stream(const ImplPtr& impl, StreamDirection direction, int rate,
                                 PaStreamCallback* callback, std::shared_ptr<void> user,
                                 std::function<void(PaStream*)> before_start) {
    {
        // Counted before the attempt; each outcome without a stream lowers it once: a refusal or
        // an error below, a give-up in the late job.
        std::lock_guard lock(impl->mutex);
        ++impl->open_streams;
    }
    // Shared with the job, which may still write to it after this function has returned.
    auto r = std::make_shared<OpenedStream>();
    const bool input = direction != StreamDirection::output;
    const bool live = direction == StreamDirection::live_input;
    const CallResult call = run_bounded(
        impl,
        [r, input, live, rate, callback, user, before_start = std::move(before_start)] {
            const PaDeviceIndex device =
                input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
            const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
            if (!info) {
                r->error = input ? "no default input device" : "no default output device";
                return;
            }
            // The high latencies keep a busy machine from breaking the sound up.
            PaStreamParameters params{
                device, 1, paFloat32,
                live    ? info->defaultLowInputLatency
                : input ? info->defaultHighInputLatency
                        : info->defaultHighOutputLatency,
                nullptr};
            PaError err =
                Pa_OpenStream(&r->stream, input ? &params : nullptr, input ? nullptr : &params,
                              rate, paFramesPerBufferUnspecified, paClipOff, callback, user.get());
            if (err != paNoError) {
                r->stream = nullptr;
                r->error =
                    pa_error(input ? "opening the input stream" : "opening the output stream", err);
                return;
            }
            if (input) return;  // started by its owner when it is ready
            if (before_start) before_start(r->stream);
            err = Pa_StartStream(r->stream);
            if (err != paNoError) {
                Pa_CloseStream(r->stream);
                // Cleared so that the late job does not close the same stream a second time.
                r->stream = nullptr;
                r->error = pa_error("starting the output stream", err);
            }
        },
        [r, impl, user] {
            if (r->stream) Pa_CloseStream(r->stream);
            impl->stream_closed();
        });
    if (call == CallResult::refused) impl->stream_closed();
    // After a give-up the job may still be writing `r`, so it is not read on this path.
    if (call != CallResult::answered) return {kNoAnswer, nullptr};
    if (r->error) impl->stream_closed();
    return *r;
}
