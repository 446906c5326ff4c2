#pragma once
// The sound device of the running program, through PortAudio. It may be shared
// by the main thread, the workers and the recorder's drain thread. No call
// that can hang on a stalled sound server (stopping, closing, re-enumerating)
// holds a lock that another caller waits on for long: such calls run on a
// thread of their own and the caller waits for them at most `answer_timeout`.
#include <chrono>
#include <memory>

#include "audio/audio_device.h"

struct InputStream;

struct PortAudioTimeouts {
    // How long a caller waits for a device call that may hang.
    std::chrono::milliseconds answer_timeout{1500};
    // A playback whose sound doesn't advance for this long has failed.
    std::chrono::milliseconds playback_stall{3000};
};

class PortAudioDevice final : public AudioDevice {
public:
    // Silences the console output of ALSA, JACK and PortAudio, then
    // initialises PortAudio.
    explicit PortAudioDevice(PortAudioTimeouts timeouts = {});
    // Waits for the calls still finishing in the background.
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    // Whether the last initialisation of PortAudio succeeded.
    bool initialised() const;

    bool refresh() override;
    bool is_output_rate_supported(int rate) override;
    std::optional<InputInfo> default_input() override;

    AudioError open_input(int rate, InputCallback callback) override;
    // Each block with the capture time that PortAudio gives for it, at the
    // device's low latency: such a stream is shown as it comes.
    AudioError open_timed_input(int rate, TimedInputCallback callback) override;
    AudioError start_input() override;
    AudioError stop_input() override;
    AudioError close_input() override;
    bool input_running() override;

    bool is_stereo_input_rate_supported(int rate) override;
    AudioError record_stereo(int rate, std::int64_t frames, double suggested_latency,
                             std::vector<float>& interleaved, std::stop_token stop = {}) override;

    AudioError play(std::vector<float> samples, int rate) override;
    AudioError wait_playback(std::stop_token stop = {}) override;
    void stop_playback() override;

    struct Impl;

private:
    AudioError open_input_stream(int rate, std::shared_ptr<InputStream> state);
    std::shared_ptr<Impl> impl_;
};

// Drops the lines that PortAudio prints on the standard error when a device
// fails ("Expression '…' failed in '…pa_linux_alsa.c'…"), and those of the
// database under JACK about its files ("jack_db-1000/__db.001: …"); everything
// else written there goes through unchanged. Done once per process.
void silence_portaudio_messages();
