#include "audio/port_audio_device.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "audio/port_audio_calls.h"

// One playback's samples and progress, shared by its stream's callbacks and
// whoever waits for it; it lives until its stream is closed.
struct Playback {
    explicit Playback(std::vector<float> s) : samples(std::move(s)) {}
    std::vector<float> samples;
    // Silence played after the samples, as long as the output's latency and
    // a margin: the stream ends only once the last sample has been heard,
    // rather than when it was handed to the system. Set before the start.
    std::size_t tail = 0;
    std::size_t pos = 0;  // audio thread only
    std::atomic<std::size_t> played{0};
    std::atomic<std::int64_t> blocks{0};
    std::atomic<bool> done{false};     // the stream has finished by itself
    std::atomic<bool> stopped{false};  // stop_playback() ended it
};

// One input stream's callback, shared with the stream until it is closed. A
// stream given up on a device that doesn't answer may call back later: it is
// disabled first, so nothing reaches a recorder that has gone.
struct InputStream {
    InputCallback callback;
    TimedInputCallback timed;  // instead of `callback`, when set
    int rate = 0;
    double next_adc = -1;  // audio thread only
    std::atomic<bool> enabled{true};
    std::atomic<int> in_callback{0};

    void disable() {
        enabled.store(false);
        while (in_callback.load() > 0) std::this_thread::yield();
    }
};

namespace {

int input_block(const void* input, void*, unsigned long frames,
                const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* user) {
    auto* stream = static_cast<InputStream*>(user);
    stream->in_callback.fetch_add(1);
    if (input && stream->enabled.load()) {
        // After an overflow the block starts later than the previous one
        // ended: the difference of their capture times is what was lost.
        std::int64_t lost = 0;
        const double adc = time ? time->inputBufferAdcTime : 0.0;
        if ((flags & paInputOverflow) && adc > 0 && stream->next_adc > 0) {
            const double gap = (adc - stream->next_adc) * stream->rate;
            if (gap >= 1) lost = std::llround(gap);
        }
        if (adc > 0) stream->next_adc = adc + static_cast<double>(frames) / stream->rate;
        if (stream->timed) {
            // The capture time on the stream's clock, moved to the steady
            // clock by its age now. A host that gives no usable time (0, or
            // an age beyond a second) is taken to deliver each block as soon
            // as it is full.
            double age = time && adc > 0 ? time->currentTime - adc : -1.0;
            if (!(age >= 0.0 && age < 1.0)) age = static_cast<double>(frames) / stream->rate;
            const auto captured =
                std::chrono::steady_clock::now() -
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(age));
            stream->timed(static_cast<const float*>(input), static_cast<std::int64_t>(frames),
                          lost, captured);
        } else {
            stream->callback(static_cast<const float*>(input), static_cast<std::int64_t>(frames),
                             lost);
        }
    }
    stream->in_callback.fetch_sub(1);
    return paContinue;
}

int output_block(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* user) {
    auto* p = static_cast<Playback*>(user);
    auto* out = static_cast<float*>(output);
    const std::size_t size = p->samples.size();
    const std::size_t from_samples =
        p->pos < size ? std::min<std::size_t>(frames, size - p->pos) : 0;
    std::copy_n(p->samples.data() + std::min(p->pos, size), from_samples, out);
    std::fill(out + from_samples, out + frames, 0.0f);
    p->pos += frames;
    p->played.store(std::min(p->pos, size));
    p->blocks.fetch_add(1);
    return p->pos >= size + p->tail ? paComplete : paContinue;
}

void output_finished(void* user) { static_cast<Playback*>(user)->done.store(true); }

// Records `frames` stereo frames with blocking reads; `done` counts them as
// they come, for whoever watches for a device that stops answering. Ends
// early, with an error, once `cancel` is set.
AudioError read_stereo(PortAudioDevice::Impl& impl, int rate, std::int64_t frames,
                       double suggested_latency, std::vector<float>& buffer,
                       std::atomic<std::int64_t>& done, const std::atomic<bool>& cancel) {
    std::shared_lock library(impl.library, std::defer_lock);
    if (!library.try_lock_for(impl.timeouts.answer_timeout)) return kNoAnswer;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return "no default input device";
    PaStreamParameters params{device, 2, paFloat32, suggested_latency, nullptr};
    PaStream* stream = nullptr;
    PaError err = Pa_OpenStream(&stream, &params, nullptr, rate, paFramesPerBufferUnspecified,
                                paClipOff, nullptr, nullptr);
    if (err != paNoError) return pa_error("opening the stereo stream", err);
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        Pa_CloseStream(stream);
        return pa_error("starting the stereo stream", err);
    }
    {
        std::lock_guard lock(impl.mutex);
        ++impl.open_streams;
    }
    AudioError result;
    try {
        buffer.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    } catch (const std::bad_alloc&) {
        result = "not enough memory for the recording";
    }
    constexpr std::int64_t kChunk = 4096;
    for (std::int64_t n = 0; done.load() < frames && !result; done.fetch_add(n)) {
        if (cancel.load()) {
            result = "stopped";
            break;
        }
        n = std::min(kChunk, frames - done.load());
        err = Pa_ReadStream(stream, buffer.data() + done.load() * 2, static_cast<unsigned long>(n));
        // An overflow only means that some input was lost before this read.
        if (err != paNoError && err != paInputOverflowed)
            result = pa_error("reading the stereo stream", err);
    }
    Pa_CloseStream(stream);
    impl.stream_closed();
    return result;
}

}  // namespace

PortAudioDevice::PortAudioDevice(PortAudioTimeouts timeouts) : impl_(std::make_shared<Impl>()) {
    impl_->timeouts = timeouts;
    // PortAudio's initialisation enumerates the devices, which a stalled
    // sound server never lets end: it runs on a thread of its own, and the
    // calls wait for it at most the answer timeout.
    impl_->initialising = true;
    run_in_background(impl_, [impl = impl_] {
        std::unique_lock library(impl->library);
        impl->initialise();
    });
}

PortAudioDevice::~PortAudioDevice() {
    stop_playback();
    close_input();
    std::unique_lock lock(impl_->mutex);
    // A device that still hangs keeps the library (the process is ending).
    if (!impl_->changed.wait_for(lock, impl_->timeouts.answer_timeout,
                                 [this] { return impl_->background == 0; }))
        return;
    const bool initialised = impl_->initialised;
    lock.unlock();
    std::unique_lock library(impl_->library);
    if (initialised) Pa_Terminate();
}

bool PortAudioDevice::initialised() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->initialised;
}

bool PortAudioDevice::refresh() {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->open_streams > 0 || impl_->refreshing) return false;
        impl_->refreshing = true;
    }
    auto ok = std::make_shared<std::atomic<bool>>(false);
    auto job = [impl = impl_, ok] {
        // Decided here, with the library held exclusively: a stream opened
        // since the check above must not be closed under its owner.
        bool streams = false;
        {
            std::lock_guard lock(impl->mutex);
            streams = impl->open_streams > 0;
        }
        if (!streams) {
            if (impl->initialised) Pa_Terminate();
            impl->initialise();
            *ok = impl->initialised;
        }
        std::lock_guard lock(impl->mutex);
        impl->refreshing = false;
    };
    const CallResult call = run_bounded(impl_, job, {}, true);
    if (call == CallResult::refused) {
        std::lock_guard lock(impl_->mutex);
        impl_->refreshing = false;
    }
    return call == CallResult::answered && *ok;
}

bool PortAudioDevice::is_output_rate_supported(int rate) {
    if (rate <= 0) return false;
    auto supported = std::make_shared<std::atomic<bool>>(false);
    const CallResult call = run_bounded(impl_, [impl = impl_, rate, supported] {
        if (!impl->initialised) return;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice) return;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info) return;
        PaStreamParameters params{device, 1, paFloat32, info->defaultLowOutputLatency, nullptr};
        *supported = Pa_IsFormatSupported(nullptr, &params, rate) == paFormatIsSupported;
    });
    return call == CallResult::answered && supported->load();
}

bool PortAudioDevice::is_stereo_input_rate_supported(int rate) {
    if (rate <= 0) return false;
    // Asking opens the device, which a stalled server never answers.
    auto supported = std::make_shared<std::atomic<bool>>(false);
    const CallResult call = run_bounded(impl_, [impl = impl_, rate, supported] {
        if (!impl->initialised) return;
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice) return;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info || info->maxInputChannels < 2) return;
        PaStreamParameters params{device, 2, paFloat32, info->defaultHighInputLatency, nullptr};
        *supported = Pa_IsFormatSupported(&params, nullptr, rate) == paFormatIsSupported;
    });
    return call == CallResult::answered && supported->load();
}

std::optional<InputInfo> PortAudioDevice::default_input() {
    if (!impl_->ready()) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    // What the last enumeration found can't be trusted while the device hangs.
    if (!impl_->initialised || impl_->hanging > 0) return std::nullopt;
    return impl_->input_info;
}

AudioError PortAudioDevice::open_input(int rate, InputCallback callback) {
    auto state = std::make_shared<InputStream>();
    state->callback = std::move(callback);
    return open_input_stream(rate, std::move(state));
}

AudioError PortAudioDevice::open_timed_input(int rate, TimedInputCallback callback) {
    auto state = std::make_shared<InputStream>();
    state->timed = std::move(callback);
    return open_input_stream(rate, std::move(state));
}

AudioError PortAudioDevice::open_input_stream(int rate, std::shared_ptr<InputStream> state) {
    state->rate = rate;
    if (!impl_->ready()) return "PortAudio is not initialised";
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->input) return "an input stream is already open";
    }
    const OpenedStream opened =
        open_default_stream(impl_, state->timed ? StreamDirection::live_input : StreamDirection::input,
                            rate, &input_block, state);
    if (opened.error) {
        state->disable();  // a stream opened late is closed without calling back
        return opened.error;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->input = opened.stream;
    impl_->input_state = state;
    return std::nullopt;
}

AudioError PortAudioDevice::start_input() {
    PaStream* stream = nullptr;
    {
        std::lock_guard lock(impl_->mutex);
        stream = impl_->input;
    }
    if (!stream) return "no input stream is open";
    auto err = std::make_shared<PaError>(paNoError);
    if (run_bounded(impl_, [stream, err] { *err = Pa_StartStream(stream); }) !=
        CallResult::answered)
        return kNoAnswer;
    if (*err != paNoError) return pa_error("starting the input stream", *err);
    return std::nullopt;
}

AudioError PortAudioDevice::stop_input() {
    PaStream* stream = nullptr;
    std::shared_ptr<InputStream> state;
    {
        std::lock_guard lock(impl_->mutex);
        stream = impl_->input;
        state = impl_->input_state;
    }
    if (!stream) return "no input stream is open";
    auto err = std::make_shared<PaError>(paNoError);
    const CallResult call = clean_up(
        impl_, [stream, err] { *err = Pa_StopStream(stream); },
        [stream, state, impl = impl_] {
            Pa_CloseStream(stream);
            impl->stream_closed();
        });
    if (call != CallResult::answered) {
        // Given up: the stream is closed in the background when it answers.
        state->disable();
        std::lock_guard lock(impl_->mutex);
        impl_->input = nullptr;
        impl_->input_state = nullptr;
        return kNoAnswer;
    }
    if (*err != paNoError && *err != paStreamIsStopped)
        return pa_error("stopping the input stream", *err);
    return std::nullopt;
}

AudioError PortAudioDevice::close_input() {
    PaStream* stream = nullptr;
    std::shared_ptr<InputStream> state;
    {
        std::lock_guard lock(impl_->mutex);
        stream = std::exchange(impl_->input, nullptr);
        state = std::exchange(impl_->input_state, nullptr);
    }
    if (!stream) return "no input stream is open";
    const CallResult call = clean_up(impl_, [stream, state, impl = impl_] {
        Pa_CloseStream(stream);
        impl->stream_closed();
    });
    if (call != CallResult::answered) {
        state->disable();
        return kNoAnswer;
    }
    return std::nullopt;
}

bool PortAudioDevice::input_running() {
    // Closing takes the stream out under this lock before closing it.
    std::lock_guard lock(impl_->mutex);
    return impl_->input && Pa_IsStreamActive(impl_->input) == 1;
}

AudioError PortAudioDevice::record_stereo(int rate, std::int64_t frames, double suggested_latency,
                                          std::vector<float>& interleaved, std::stop_token stop) {
    if (frames < 0) return "negative frame count";
    if (!impl_->ready()) return "PortAudio is not initialised";
    if (impl_->unresponsive()) return kNoAnswer;
    // The blocking reads run on a thread of their own, watched from here: a
    // server that stops answering would hold a read until it comes back.
    struct Reading {
        std::vector<float> buffer;
        std::atomic<std::int64_t> done{0};
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        std::condition_variable_any changed;
        bool finished = false;
        AudioError error;
    };
    auto r = std::make_shared<Reading>();
    run_in_background(impl_, [impl = impl_, r, rate, frames, suggested_latency] {
        AudioError error =
            read_stereo(*impl, rate, frames, suggested_latency, r->buffer, r->done, r->cancel);
        {
            std::lock_guard lock(r->mutex);
            r->error = std::move(error);
            r->finished = true;
        }
        r->changed.notify_all();
    });

    // Opening may take the answer timeout; after that the frames must keep coming.
    using Clock = std::chrono::steady_clock;
    const auto patience = impl_->timeouts.answer_timeout + impl_->timeouts.playback_stall;
    std::unique_lock lock(r->mutex);
    auto last_progress = Clock::now();
    std::int64_t seen = 0;
    while (!r->changed.wait_for(lock, stop, std::chrono::milliseconds(100),
                                [&] { return r->finished; })) {
        if (stop.stop_requested()) {
            r->cancel = true;  // the reading thread ends after its current read
            return "stopped";
        }
        const std::int64_t done = r->done.load();
        const auto now = Clock::now();
        if (done != seen) {
            seen = done;
            last_progress = now;
        } else if (now - last_progress > patience) {
            r->cancel = true;
            return kNoAnswer;  // the reading thread ends on its own when the device answers
        }
    }
    if (r->error) return r->error;
    interleaved = std::move(r->buffer);
    return std::nullopt;
}

AudioError PortAudioDevice::play(std::vector<float> samples, int rate) {
    stop_playback();
    if (!impl_->ready()) return "PortAudio is not initialised";
    if (samples.empty()) return std::nullopt;  // nothing to hear: ended at once
    auto playback = std::make_shared<Playback>(std::move(samples));
    const OpenedStream opened = open_default_stream(
        impl_, StreamDirection::output, rate, &output_block, playback,
        [playback, rate](PaStream* stream) {
            Pa_SetStreamFinishedCallback(stream, &output_finished);
            const PaStreamInfo* info = Pa_GetStreamInfo(stream);
            const double latency = info ? info->outputLatency : 0.0;
            playback->tail = static_cast<std::size_t>(std::ceil((latency + 0.05) * rate));
        });
    if (opened.error) return opened.error;
    std::lock_guard lock(impl_->mutex);
    impl_->output = opened.stream;
    impl_->playback = playback;
    return std::nullopt;
}

AudioError PortAudioDevice::wait_playback(std::stop_token stop) {
    PaStream* stream = nullptr;
    std::shared_ptr<Playback> playback;
    {
        std::lock_guard lock(impl_->mutex);
        stream = impl_->output;
        playback = impl_->playback;
    }
    if (!stream) return std::nullopt;

    using Clock = std::chrono::steady_clock;
    AudioError result;
    std::int64_t seen_blocks = -1;
    auto last_progress = Clock::now();
    std::mutex pause_mutex;
    std::condition_variable_any pause;
    std::unique_lock pause_lock(pause_mutex);
    for (;;) {
        if (playback->done.load()) {
            // Ended before its last sample: the server went away.
            if (playback->played.load() < playback->samples.size() && !playback->stopped.load() &&
                !stop.stop_requested())
                result = "the output device ended the playback";
            break;
        }
        if (stop.stop_requested() || playback->stopped.load()) break;
        const std::int64_t blocks = playback->blocks.load();
        const auto now = Clock::now();
        if (blocks != seen_blocks) {
            seen_blocks = blocks;
            last_progress = now;
        } else if (now - last_progress > impl_->timeouts.playback_stall) {
            result = "the output device does not advance";
            break;
        }
        pause.wait_for(pause_lock, stop, std::chrono::milliseconds(20), [] { return false; });
    }

    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->output != stream) return result;  // stopped by another thread meanwhile
        impl_->output = nullptr;
        impl_->playback = nullptr;
    }
    const CallResult call = clean_up(impl_, [stream, playback, impl = impl_] {
        Pa_CloseStream(stream);  // aborts a running stream first
        impl->stream_closed();
    });
    if (call != CallResult::answered && !result) result = kNoAnswer;
    return result;
}

void PortAudioDevice::stop_playback() {
    PaStream* stream = nullptr;
    std::shared_ptr<Playback> playback;
    {
        std::lock_guard lock(impl_->mutex);
        stream = std::exchange(impl_->output, nullptr);
        playback = std::exchange(impl_->playback, nullptr);
    }
    if (!stream) return;
    playback->stopped.store(true);
    clean_up(impl_, [stream, playback, impl = impl_] {
        Pa_CloseStream(stream);
        impl->stream_closed();
    });
}
