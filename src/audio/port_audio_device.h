#pragma once
// The sound device of the running program, through PortAudio. Every call but
// the audio callbacks is serialised by one lock, so the main thread, the
// workers and the recorder's drain thread may share one instance.
#include <memory>

#include "audio/audio_device.h"

class PortAudioDevice final : public AudioDevice {
public:
    // Silences the console output of ALSA and JACK, then initialises PortAudio.
    PortAudioDevice();
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    // Whether the last initialisation of PortAudio succeeded.
    bool initialised() const;

    bool refresh() override;
    bool is_output_rate_supported(int rate) override;
    std::optional<InputInfo> default_input() override;

    AudioError open_input(int rate, InputCallback callback) override;
    AudioError start_input() override;
    AudioError stop_input() override;
    AudioError close_input() override;
    bool input_running() override;

    bool is_stereo_input_rate_supported(int rate) override;
    AudioError record_stereo(int rate, std::int64_t frames, double suggested_latency,
                             std::vector<float>& interleaved) override;

    AudioError play(std::vector<float> samples, int rate) override;
    void wait_playback() override;
    void stop_playback() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
