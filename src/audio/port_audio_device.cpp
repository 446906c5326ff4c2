#include "audio/port_audio_device.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>

#if defined(__linux__) && __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
#define VT_QUIET_ALSA 1
#endif
#if defined(__linux__) && __has_include(<jack/jack.h>)
#include <jack/jack.h>
#define VT_QUIET_JACK 1
#endif
#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

#ifdef VT_QUIET_ALSA
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
#endif
#ifdef VT_QUIET_JACK
void quiet_jack(const char*) {}
#endif

// Enumerating the devices makes ALSA and its JACK plugin print screens of
// warnings; the program reports sound trouble in its own words instead.
void silence_library_noise() {
#ifdef VT_QUIET_ALSA
    snd_lib_error_set_handler(&quiet_alsa);
#endif
#ifdef VT_QUIET_JACK
    jack_set_error_function(&quiet_jack);
    jack_set_info_function(&quiet_jack);
#endif
    silence_portaudio_messages();
}

AudioError pa_error(const char* what, PaError err) {
    return std::string(what) + ": " + Pa_GetErrorText(err);
}

const AudioError kNoAnswer = "the sound device does not answer";

#if defined(__GLIBC__)
// PortAudio prints its failed checks with fprintf on the standard error, one
// line per call, and offers no way to turn them off in a release build. So
// does the database under JACK's metadata (loaded by ALSA's JACK plugin),
// whose missing files of an ordinary user it reports at every start.
bool is_portaudio_message(std::string_view text) {
    const bool failed_check = text.find("Expression '") != std::string_view::npos &&
                              text.find("' failed in '") != std::string_view::npos;
    const bool jack_database = text.find("jack_db") != std::string_view::npos &&
                               text.find("__db.") != std::string_view::npos;
    return failed_check || jack_database;
}

ssize_t filtered_stderr_write(void*, const char* buffer, size_t size) {
    if (!is_portaudio_message(std::string_view(buffer, size))) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(2, buffer + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    return static_cast<ssize_t>(size);
}
#endif

// One playback's samples and progress, shared by its stream's callbacks and
// whoever waits for it; it lives until its stream is closed.
struct Playback {
    explicit Playback(std::vector<float> s) : samples(std::move(s)) {}
    std::vector<float> samples;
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
    int rate = 0;
    double next_adc = -1;  // audio thread only
    std::atomic<bool> enabled{true};
    std::atomic<int> in_callback{0};

    void disable() {
        enabled.store(false);
        while (in_callback.load() > 0) std::this_thread::yield();
    }
};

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
        stream->callback(static_cast<const float*>(input), static_cast<std::int64_t>(frames), lost);
    }
    stream->in_callback.fetch_sub(1);
    return paContinue;
}

int output_block(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* user) {
    auto* p = static_cast<Playback*>(user);
    auto* out = static_cast<float*>(output);
    const std::size_t size = p->samples.size();
    const std::size_t n = std::min<std::size_t>(frames, size - p->pos);
    std::copy_n(p->samples.data() + p->pos, n, out);
    std::fill(out + n, out + frames, 0.0f);
    p->pos += n;
    p->played.store(p->pos);
    p->blocks.fetch_add(1);
    return p->pos >= size ? paComplete : paContinue;
}

void output_finished(void* user) { static_cast<Playback*>(user)->done.store(true); }

}  // namespace

void silence_portaudio_messages() {
#if defined(__GLIBC__)
    static const bool installed = [] {
        cookie_io_functions_t io{nullptr, &filtered_stderr_write, nullptr, nullptr};
        FILE* filtered = fopencookie(nullptr, "w", io);
        if (!filtered) return false;
        setvbuf(filtered, nullptr, _IOLBF, 4096);  // one write per line
        std::fflush(stderr);
        stderr = filtered;
        return true;
    }();
    (void)installed;
#endif
}

struct PortAudioDevice::Impl {
    PortAudioTimeouts timeouts;

    // The state below. Held only briefly, never across a call that may hang.
    mutable std::mutex mutex;
    bool initialised = false;
    bool refreshing = false;
    std::optional<InputInfo> input_info;  // of the last enumeration
    int open_streams = 0;                 // also those still closing in the background
    int background = 0;                   // calls still running on threads of their own
    std::condition_variable background_done;

    PaStream* input = nullptr;
    std::shared_ptr<InputStream> input_state;
    PaStream* output = nullptr;
    std::shared_ptr<Playback> playback;

    // Shared by the stream calls, exclusive for (re-)initialisation.
    std::shared_timed_mutex library;

    void initialise() {
        silence_library_noise();
        const bool ok = Pa_Initialize() == paNoError;
        std::optional<InputInfo> info;
        if (ok) {
            const PaDeviceIndex device = Pa_GetDefaultInputDevice();
            const PaDeviceInfo* d = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
            if (d) info = InputInfo{d->maxInputChannels, d->defaultHighInputLatency};
        }
        std::lock_guard lock(mutex);
        initialised = ok;
        input_info = info;
    }

    bool is_initialised() const {
        std::lock_guard lock(mutex);
        return initialised;
    }

    void stream_closed() {
        std::lock_guard lock(mutex);
        --open_streams;
    }
};

namespace {

using ImplPtr = std::shared_ptr<PortAudioDevice::Impl>;

// Runs `job` on a detached thread that the destructor waits for (bounded).
void run_in_background(const ImplPtr& impl, std::function<void()> job) {
    {
        std::lock_guard lock(impl->mutex);
        ++impl->background;
    }
    std::thread([impl, job = std::move(job)] {
        job();
        std::lock_guard lock(impl->mutex);
        --impl->background;
        impl->background_done.notify_all();
    }).detach();
}

// Runs `job` on a thread of its own, holding the library (shared, or
// exclusive), and waits for it at most the answer timeout. Returns whether it
// finished in time; when it didn't, `late` runs on that thread after it.
bool run_bounded(const ImplPtr& impl, std::function<void()> job, std::function<void()> late = {},
                 bool exclusive = false) {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool given_up = false;
    };
    auto state = std::make_shared<State>();
    run_in_background(impl, [impl, state, job = std::move(job), late = std::move(late), exclusive] {
        std::unique_lock<std::shared_timed_mutex> unique(impl->library, std::defer_lock);
        std::shared_lock<std::shared_timed_mutex> shared(impl->library, std::defer_lock);
        if (exclusive)
            unique.lock();
        else
            shared.lock();
        job();
        bool given_up = false;
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
            given_up = state->given_up;
        }
        state->changed.notify_all();
        if (given_up && late) late();
    });
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, impl->timeouts.answer_timeout, [&] { return state->done; }))
        return true;
    state->given_up = true;
    return false;
}

// Records `frames` stereo frames with blocking reads; `done` counts them as
// they come, for whoever watches for a device that stops answering.
AudioError read_stereo(PortAudioDevice::Impl& impl, int rate, std::int64_t frames,
                       double suggested_latency, std::vector<float>& buffer,
                       std::atomic<std::int64_t>& done) {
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
    impl_->initialise();
}

PortAudioDevice::~PortAudioDevice() {
    stop_playback();
    close_input();
    std::unique_lock lock(impl_->mutex);
    // A device that still hangs keeps the library (the process is ending).
    if (!impl_->background_done.wait_for(lock, impl_->timeouts.answer_timeout,
                                         [this] { return impl_->background == 0; }))
        return;
    const bool initialised = impl_->initialised;
    lock.unlock();
    std::unique_lock library(impl_->library);
    if (initialised) Pa_Terminate();
}

bool PortAudioDevice::initialised() const { return impl_->is_initialised(); }

bool PortAudioDevice::refresh() {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->open_streams > 0 || impl_->refreshing) return false;
        impl_->refreshing = true;
    }
    auto ok = std::make_shared<std::atomic<bool>>(false);
    const bool in_time = run_bounded(
        impl_,
        [impl = impl_.get(), ok] {
            if (impl->is_initialised()) Pa_Terminate();
            impl->initialise();
            *ok = impl->is_initialised();
            std::lock_guard lock(impl->mutex);
            impl->refreshing = false;
        },
        {}, true);
    return in_time && *ok;
}

bool PortAudioDevice::is_output_rate_supported(int rate) {
    std::shared_lock library(impl_->library, std::defer_lock);
    if (!library.try_lock_for(impl_->timeouts.answer_timeout)) return false;
    if (!impl_->is_initialised() || rate <= 0) return false;
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return false;
    PaStreamParameters params{device, 1, paFloat32, info->defaultLowOutputLatency, nullptr};
    return Pa_IsFormatSupported(nullptr, &params, rate) == paFormatIsSupported;
}

bool PortAudioDevice::is_stereo_input_rate_supported(int rate) {
    if (!impl_->is_initialised() || rate <= 0) return false;
    // Asking opens the device, which a stalled server never answers.
    auto supported = std::make_shared<std::atomic<bool>>(false);
    const bool in_time = run_bounded(impl_, [rate, supported] {
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice) return;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info || info->maxInputChannels < 2) return;
        PaStreamParameters params{device, 2, paFloat32, info->defaultHighInputLatency, nullptr};
        *supported = Pa_IsFormatSupported(&params, nullptr, rate) == paFormatIsSupported;
    });
    return in_time && supported->load();
}

std::optional<InputInfo> PortAudioDevice::default_input() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialised) return std::nullopt;
    return impl_->input_info;
}

AudioError PortAudioDevice::open_input(int rate, InputCallback callback) {
    auto state = std::make_shared<InputStream>();
    state->callback = std::move(callback);
    state->rate = rate;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->initialised) return "PortAudio is not initialised";
        if (impl_->input) return "an input stream is already open";
        ++impl_->open_streams;
    }
    struct Result {
        AudioError error;
        PaStream* stream = nullptr;
    };
    auto r = std::make_shared<Result>();
    const bool in_time = run_bounded(
        impl_,
        [r, state, rate] {
            const PaDeviceIndex device = Pa_GetDefaultInputDevice();
            const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
            if (!info) {
                r->error = "no default input device";
                return;
            }
            PaStreamParameters params{device, 1, paFloat32, info->defaultHighInputLatency, nullptr};
            const PaError err =
                Pa_OpenStream(&r->stream, &params, nullptr, rate, paFramesPerBufferUnspecified,
                              paClipOff, &input_block, state.get());
            if (err != paNoError) {
                r->stream = nullptr;
                r->error = pa_error("opening the input stream", err);
            }
        },
        [r, state, impl = impl_] {
            state->disable();
            if (r->stream) Pa_CloseStream(r->stream);
            impl->stream_closed();
        });
    if (!in_time) {
        state->disable();
        return kNoAnswer;
    }
    if (r->error) {
        impl_->stream_closed();
        return r->error;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->input = r->stream;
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
    if (!run_bounded(impl_, [stream, err] { *err = Pa_StartStream(stream); })) return kNoAnswer;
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
    const bool in_time = run_bounded(
        impl_, [stream, err] { *err = Pa_StopStream(stream); },
        [stream, state, impl = impl_] {
            Pa_CloseStream(stream);
            impl->stream_closed();
        });
    if (!in_time) {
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
    const bool in_time = run_bounded(impl_, [stream, state, impl = impl_] {
        Pa_CloseStream(stream);
        impl->stream_closed();
    });
    if (!in_time) {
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
                                          std::vector<float>& interleaved) {
    if (frames < 0) return "negative frame count";
    if (!impl_->is_initialised()) return "PortAudio is not initialised";
    // The blocking reads run on a thread of their own, watched from here: a
    // server that stops answering would hold a read until it comes back.
    struct Reading {
        std::vector<float> buffer;
        std::atomic<std::int64_t> done{0};
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
        AudioError error;
    };
    auto r = std::make_shared<Reading>();
    run_in_background(impl_, [impl = impl_, r, rate, frames, suggested_latency] {
        AudioError error = read_stereo(*impl, rate, frames, suggested_latency, r->buffer, r->done);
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
    while (
        !r->changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return r->finished; })) {
        const std::int64_t done = r->done.load();
        const auto now = Clock::now();
        if (done != seen) {
            seen = done;
            last_progress = now;
        } else if (now - last_progress > patience) {
            return kNoAnswer;  // the reading thread ends on its own when the device answers
        }
    }
    if (r->error) return r->error;
    interleaved = std::move(r->buffer);
    return std::nullopt;
}

AudioError PortAudioDevice::play(std::vector<float> samples, int rate) {
    stop_playback();
    if (!impl_->is_initialised()) return "PortAudio is not initialised";
    if (samples.empty()) return std::nullopt;  // nothing to hear: ended at once
    auto playback = std::make_shared<Playback>(std::move(samples));
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->open_streams;
    }
    struct Result {
        AudioError error;
        PaStream* stream = nullptr;
    };
    auto r = std::make_shared<Result>();
    const bool in_time = run_bounded(
        impl_,
        [r, playback, rate] {
            const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
            const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
            if (!info) {
                r->error = "no default output device";
                return;
            }
            // The high latency keeps a busy machine from breaking the sound up.
            PaStreamParameters params{device, 1, paFloat32, info->defaultHighOutputLatency,
                                      nullptr};
            PaError err =
                Pa_OpenStream(&r->stream, nullptr, &params, rate, paFramesPerBufferUnspecified,
                              paClipOff, &output_block, playback.get());
            if (err != paNoError) {
                r->stream = nullptr;
                r->error = pa_error("opening the output stream", err);
                return;
            }
            Pa_SetStreamFinishedCallback(r->stream, &output_finished);
            err = Pa_StartStream(r->stream);
            if (err != paNoError) {
                Pa_CloseStream(r->stream);
                r->stream = nullptr;
                r->error = pa_error("starting the output stream", err);
            }
        },
        [r, playback, impl = impl_] {
            if (r->stream) Pa_CloseStream(r->stream);
            impl->stream_closed();
        });
    if (!in_time) return kNoAnswer;
    if (r->error) {
        impl_->stream_closed();
        return r->error;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->output = r->stream;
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
    const bool in_time = run_bounded(impl_, [stream, playback, impl = impl_] {
        Pa_CloseStream(stream);  // aborts a running stream first
        impl->stream_closed();
    });
    if (!in_time && !result) result = kNoAnswer;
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
    run_bounded(impl_, [stream, playback, impl = impl_] {
        Pa_CloseStream(stream);
        impl->stream_closed();
    });
}
