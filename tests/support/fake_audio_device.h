#pragma once
// A scripted, deterministic sound device for tests. The test chooses which
// rates are accepted, whether there is a microphone, where calls fail, and
// pushes the input blocks itself: deliver() runs the stream's callback on the
// calling thread, which so stands for the audio thread.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "audio/audio_device.h"

class FakeAudioDevice final : public AudioDevice {
public:
    struct Played {
        std::vector<float> samples;
        int rate = 0;
    };
    struct StereoRequest {
        int rate = 0;
        std::int64_t frames = 0;
        double suggested_latency = 0.0;
    };

    // --- Script (any thread) ---
    void set_accepted_rates(std::set<int> rates);
    void set_input(std::optional<InputInfo> input);
    void set_fail_open(bool fail);
    void set_fail_start(bool fail);
    void set_fail_stereo(bool fail);
    void set_fail_play(bool fail);
    // Playbacks then last until stop_playback() instead of ending at once.
    void set_block_playback_until_stopped(bool block);
    // Interleaved samples that record_stereo() returns, cut or padded with
    // zeros to the frames asked for.
    void set_stereo_data(std::vector<float> interleaved);
    // record_stereo() then lasts until this is turned off again or its stop
    // is requested, as a recording of many seconds does.
    void set_block_stereo(bool block);
    // The questions (asking the devices anew, the rate checks) then block
    // until this is turned off again, as on a server that hangs at start.
    void set_block_questions(bool block);
    // Rates the input accepts in stereo; by default every rate.
    void set_stereo_input_rates(std::optional<std::set<int>> rates);

    // Runs the input callback with `block` (after `lost_before` frames lost to
    // an input overflow) when a stream is started; returns whether it did.
    // The block's capture time is then its arrival less its length.
    bool deliver(const std::vector<float>& block, std::int64_t lost_before = 0);
    // The same with the capture time given (a stream opened with its times).
    bool deliver_at(const float* samples, std::int64_t frames,
                    std::chrono::steady_clock::time_point captured,
                    std::int64_t lost_before = 0);
    // The input stream ends by itself, as when the microphone is unplugged.
    void lose_input();
    // As lose_input, with `last_block` still on its way: it arrives when the
    // stream is next asked whether it runs, just before the answer "no".
    void lose_input_after(std::vector<float> last_block);
    // Stopping and closing streams (stop_input, close_input, stop_playback)
    // block until this is turned off again, as on a server that hangs.
    void set_block_stop(bool block);
    // The device stops answering: no input block arrives any more, a playback
    // wait reports the stall (as the real device does after its delay), and
    // stops block as with set_block_stop until the stall is turned off.
    void set_stall(bool stall);

    // --- What happened ---
    int refresh_count() const;
    bool input_open() const;
    bool input_started() const;
    int input_rate() const;
    std::vector<Played> played() const;
    std::optional<StereoRequest> last_stereo_request() const;
    int stereo_request_count() const;
    bool playing() const;
    // The threads that made a call which may hang on a real device (stop,
    // close, wait for a playback, asking the devices anew, the rate checks,
    // the stereo recording), in order.
    std::vector<std::thread::id> hanging_call_threads() const;

    // --- AudioDevice ---
    bool refresh() override;
    bool is_output_rate_supported(int rate) override;
    bool is_stereo_input_rate_supported(int rate) override;
    std::optional<InputInfo> default_input() override;
    AudioError open_input(int rate, InputCallback callback) override;
    AudioError open_timed_input(int rate, TimedInputCallback callback) override;
    AudioError start_input() override;
    AudioError stop_input() override;
    AudioError close_input() override;
    bool input_running() override;
    AudioError record_stereo(int rate, std::int64_t frames, double suggested_latency,
                             std::vector<float>& interleaved, std::stop_token stop = {}) override;
    AudioError play(std::vector<float> samples, int rate) override;
    AudioError wait_playback(std::stop_token stop = {}) override;
    void stop_playback() override;

private:
    // Notes a call that may hang and waits while stops are blocked.
    void hanging_call(std::unique_lock<std::mutex>& lock, bool blocks);
    // Waits while the questions are blocked.
    void question(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable_any playback_changed_;
    bool block_stop_ = false;
    bool stall_ = false;
    std::vector<std::thread::id> hanging_call_threads_;
    std::set<int> accepted_rates_;
    std::optional<InputInfo> input_;
    bool fail_open_ = false;
    bool fail_start_ = false;
    bool fail_stereo_ = false;
    bool fail_play_ = false;
    bool block_playback_ = false;
    bool block_stereo_ = false;
    bool block_questions_ = false;
    std::vector<float> stereo_data_;
    std::optional<StereoRequest> stereo_request_;
    std::optional<std::set<int>> stereo_rates_;
    int stereo_requests_ = 0;

    int refresh_count_ = 0;
    bool open_ = false;
    bool started_ = false;
    bool lost_ = false;
    std::optional<std::vector<float>> last_block_;
    int rate_ = 0;
    TimedInputCallback callback_;
    std::mutex deliver_mutex_;  // a block is never delivered while the stream stops

    std::vector<Played> played_;
    bool playing_ = false;
};
