#include "audio/port_audio_device.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#if defined(__linux__) && __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
#define VT_QUIET_ALSA 1
#endif
#if defined(__linux__) && __has_include(<jack/jack.h>)
#include <jack/jack.h>
#define VT_QUIET_JACK 1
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
}

AudioError pa_error(const char* what, PaError err) {
    return std::string(what) + ": " + Pa_GetErrorText(err);
}

}  // namespace

struct PortAudioDevice::Impl {
    std::mutex mutex;
    bool initialised = false;
    int open_streams = 0;  // no re-enumeration while any is open

    PaStream* input = nullptr;
    InputCallback input_callback;

    PaStream* output = nullptr;
    std::vector<float> playback;   // not touched while `output` exists
    std::size_t playback_pos = 0;  // audio thread only while playing
    std::atomic<int> playback_done{1};

    void initialise() {
        silence_library_noise();
        initialised = Pa_Initialize() == paNoError;
    }

    void close_output_locked() {
        if (output) {
            Pa_CloseStream(output);  // aborts a running stream first
            output = nullptr;
            --open_streams;
        }
        playback_done.store(1);
        playback_done.notify_all();
    }

    void close_input_locked() {
        if (input) {
            Pa_CloseStream(input);
            input = nullptr;
            --open_streams;
        }
        input_callback = nullptr;
    }
};

namespace {

int input_block(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                PaStreamCallbackFlags, void* user) {
    auto* impl = static_cast<PortAudioDevice::Impl*>(user);
    if (input && impl->input_callback) {
        impl->input_callback(static_cast<const float*>(input), static_cast<std::int64_t>(frames));
    }
    return paContinue;
}

int output_block(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* user) {
    auto* impl = static_cast<PortAudioDevice::Impl*>(user);
    auto* out = static_cast<float*>(output);
    const std::size_t size = impl->playback.size();
    const std::size_t n = std::min<std::size_t>(frames, size - impl->playback_pos);
    std::copy_n(impl->playback.data() + impl->playback_pos, n, out);
    std::fill(out + n, out + frames, 0.0f);
    impl->playback_pos += n;
    return impl->playback_pos >= size ? paComplete : paContinue;
}

void output_finished(void* user) {
    auto* impl = static_cast<PortAudioDevice::Impl*>(user);
    impl->playback_done.store(1);
    impl->playback_done.notify_all();
}

}  // namespace

PortAudioDevice::PortAudioDevice() : impl_(std::make_unique<Impl>()) { impl_->initialise(); }

PortAudioDevice::~PortAudioDevice() {
    std::lock_guard lock(impl_->mutex);
    impl_->close_output_locked();
    impl_->close_input_locked();
    if (impl_->initialised) Pa_Terminate();
}

bool PortAudioDevice::initialised() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->initialised;
}

bool PortAudioDevice::refresh() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->open_streams > 0) return false;
    if (impl_->initialised) Pa_Terminate();
    impl_->initialise();
    return impl_->initialised;
}

bool PortAudioDevice::is_output_rate_supported(int rate) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialised || rate <= 0) return false;
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return false;
    PaStreamParameters params{device, 1, paFloat32, info->defaultLowOutputLatency, nullptr};
    return Pa_IsFormatSupported(nullptr, &params, rate) == paFormatIsSupported;
}

bool PortAudioDevice::is_stereo_input_rate_supported(int rate) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialised || rate <= 0) return false;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info || info->maxInputChannels < 2) return false;
    PaStreamParameters params{device, 2, paFloat32, info->defaultHighInputLatency, nullptr};
    return Pa_IsFormatSupported(&params, nullptr, rate) == paFormatIsSupported;
}

std::optional<InputInfo> PortAudioDevice::default_input() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialised) return std::nullopt;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return std::nullopt;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return std::nullopt;
    return InputInfo{info->maxInputChannels, info->defaultHighInputLatency};
}

AudioError PortAudioDevice::open_input(int rate, InputCallback callback) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->initialised) return "PortAudio is not initialised";
    if (impl_->input) return "an input stream is already open";
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return "no default input device";
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return "no information on the default input device";
    PaStreamParameters params{device, 1, paFloat32, info->defaultHighInputLatency, nullptr};
    impl_->input_callback = std::move(callback);
    const PaError err =
        Pa_OpenStream(&impl_->input, &params, nullptr, rate, paFramesPerBufferUnspecified,
                      paClipOff, &input_block, impl_.get());
    if (err != paNoError) {
        impl_->input = nullptr;
        impl_->input_callback = nullptr;
        return pa_error("opening the input stream", err);
    }
    ++impl_->open_streams;
    return std::nullopt;
}

AudioError PortAudioDevice::start_input() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->input) return "no input stream is open";
    const PaError err = Pa_StartStream(impl_->input);
    if (err != paNoError) return pa_error("starting the input stream", err);
    return std::nullopt;
}

AudioError PortAudioDevice::stop_input() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->input) return "no input stream is open";
    const PaError err = Pa_StopStream(impl_->input);
    if (err != paNoError && err != paStreamIsStopped) {
        return pa_error("stopping the input stream", err);
    }
    return std::nullopt;
}

AudioError PortAudioDevice::close_input() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->input) return "no input stream is open";
    impl_->close_input_locked();
    return std::nullopt;
}

bool PortAudioDevice::input_running() {
    std::lock_guard lock(impl_->mutex);
    return impl_->input && Pa_IsStreamActive(impl_->input) == 1;
}

AudioError PortAudioDevice::record_stereo(int rate, std::int64_t frames, double suggested_latency,
                                          std::vector<float>& interleaved) {
    PaStream* stream = nullptr;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->initialised) return "PortAudio is not initialised";
        if (frames < 0) return "negative frame count";
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice) return "no default input device";
        PaStreamParameters params{device, 2, paFloat32, suggested_latency, nullptr};
        PaError err = Pa_OpenStream(&stream, &params, nullptr, rate, paFramesPerBufferUnspecified,
                                    paClipOff, nullptr, nullptr);
        if (err != paNoError) return pa_error("opening the stereo stream", err);
        err = Pa_StartStream(stream);
        if (err != paNoError) {
            Pa_CloseStream(stream);
            return pa_error("starting the stereo stream", err);
        }
        ++impl_->open_streams;
    }

    // The read blocks for the whole recording: other calls go on meanwhile.
    std::vector<float> buffer(static_cast<std::size_t>(frames) * 2);
    AudioError result;
    constexpr std::int64_t kChunk = 4096;
    for (std::int64_t done = 0; done < frames && !result;) {
        const std::int64_t n = std::min(kChunk, frames - done);
        const PaError err =
            Pa_ReadStream(stream, buffer.data() + done * 2, static_cast<unsigned long>(n));
        // An overflow only means that some input was lost before this read.
        if (err != paNoError && err != paInputOverflowed) {
            result = pa_error("reading the stereo stream", err);
        }
        done += n;
    }

    std::lock_guard lock(impl_->mutex);
    Pa_CloseStream(stream);
    --impl_->open_streams;
    if (!result) interleaved = std::move(buffer);
    return result;
}

AudioError PortAudioDevice::play(std::vector<float> samples, int rate) {
    std::lock_guard lock(impl_->mutex);
    impl_->close_output_locked();
    if (!impl_->initialised) return "PortAudio is not initialised";
    if (samples.empty()) return std::nullopt;  // nothing to hear: ended at once
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) return "no default output device";
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info) return "no information on the default output device";
    // The high latency keeps a busy machine from breaking the sound up.
    PaStreamParameters params{device, 1, paFloat32, info->defaultHighOutputLatency, nullptr};
    impl_->playback = std::move(samples);
    impl_->playback_pos = 0;
    PaStream* stream = nullptr;
    PaError err = Pa_OpenStream(&stream, nullptr, &params, rate, paFramesPerBufferUnspecified,
                                paClipOff, &output_block, impl_.get());
    if (err != paNoError) return pa_error("opening the output stream", err);
    impl_->output = stream;
    ++impl_->open_streams;
    impl_->playback_done.store(0);
    Pa_SetStreamFinishedCallback(stream, &output_finished);
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        impl_->close_output_locked();
        return pa_error("starting the output stream", err);
    }
    return std::nullopt;
}

void PortAudioDevice::wait_playback() {
    impl_->playback_done.wait(0);
    std::lock_guard lock(impl_->mutex);
    // A playback started meanwhile by another thread is left alone.
    if (impl_->playback_done.load() == 1) impl_->close_output_locked();
}

void PortAudioDevice::stop_playback() {
    std::lock_guard lock(impl_->mutex);
    impl_->close_output_locked();
}
