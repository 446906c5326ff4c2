/*
 * Stands in for an audio device in tests: setters script its answers, failures and hangs, and the
 * code under test meets them through the open, start, record and play calls, with no sound
 * involved. Input flows from deliver through deliver_at to the callback given at opening, and only
 * while the input is started and neither lost nor stalled. mutex_ guards the scripted state, and
 * playback_changed_ wakes the calls that wait on it. deliver_mutex_ is held during a callback;
 * where both locks are needed it is taken first, and keeping that order prevents a deadlock.
 */
#include "support/fake_audio_device.h"

#include <algorithm>

void FakeAudioDevice::set_accepted_rates(std::set<int> rates) {
    std::lock_guard lock(mutex_);
    accepted_rates_ = std::move(rates);
}

void FakeAudioDevice::set_input(std::optional<InputInfo> input) {
    std::lock_guard lock(mutex_);
    input_ = input;
}

void FakeAudioDevice::set_fail_open(bool fail) {
    std::lock_guard lock(mutex_);
    fail_open_ = fail;
}

void FakeAudioDevice::set_fail_start(bool fail) {
    std::lock_guard lock(mutex_);
    fail_start_ = fail;
}

void FakeAudioDevice::set_fail_stereo(bool fail) {
    std::lock_guard lock(mutex_);
    fail_stereo_ = fail;
}

void FakeAudioDevice::set_stereo_input_rates(std::optional<std::set<int>> rates) {
    std::lock_guard lock(mutex_);
    stereo_rates_ = std::move(rates);
}

int FakeAudioDevice::stereo_request_count() const {
    std::lock_guard lock(mutex_);
    return stereo_requests_;
}

bool FakeAudioDevice::is_stereo_input_rate_supported(int rate) {
    std::unique_lock lock(mutex_);
    hanging_call(lock, false);
    question(lock);
    if (stall_) return false;  // as a real device after its delay
    if (!input_ || input_->max_input_channels < 2 || rate <= 0) return false;
    return !stereo_rates_ || stereo_rates_->count(rate) > 0;
}

void FakeAudioDevice::set_fail_play(bool fail) {
    std::lock_guard lock(mutex_);
    fail_play_ = fail;
}

void FakeAudioDevice::set_block_playback_until_stopped(bool block) {
    std::lock_guard lock(mutex_);
    block_playback_ = block;
}

void FakeAudioDevice::set_stereo_data(std::vector<float> interleaved) {
    std::lock_guard lock(mutex_);
    stereo_data_ = std::move(interleaved);
}

bool FakeAudioDevice::deliver(const std::vector<float>& block, std::int64_t lost_before) {
    using namespace std::chrono;
    const int rate = input_rate();
    // The block is mono and its last sample counts as just captured, so the callback gets the time
    // of the first: 480 samples at 48 kHz are dated 10 ms back.
    const auto length = rate > 0 ? duration_cast<steady_clock::duration>(
                                       duration<double>(double(block.size()) / rate))
                                 : steady_clock::duration{};
    return deliver_at(block.data(), static_cast<std::int64_t>(block.size()),
                      steady_clock::now() - length, lost_before);
}

bool FakeAudioDevice::deliver_at(const float* samples, std::int64_t frames,
                                 std::chrono::steady_clock::time_point captured,
                                 std::int64_t lost_before) {
    std::lock_guard delivering(deliver_mutex_);
    TimedInputCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (!started_ || lost_ || stall_ || !callback_) return false;
        // The copy lets the callback run without mutex_, so it can call the getters here;
        // deliver_mutex_ stays held, so a close_input on another thread can't finish until the
        // callback returns.
        callback = callback_;
    }
    callback(samples, frames, lost_before, captured);
    return true;
}

void FakeAudioDevice::set_block_stop(bool block) {
    std::lock_guard lock(mutex_);
    block_stop_ = block;
    playback_changed_.notify_all();
}

void FakeAudioDevice::set_block_stereo(bool block) {
    std::lock_guard lock(mutex_);
    block_stereo_ = block;
    playback_changed_.notify_all();
}

void FakeAudioDevice::set_block_questions(bool block) {
    std::lock_guard lock(mutex_);
    block_questions_ = block;
    playback_changed_.notify_all();
}

void FakeAudioDevice::question(std::unique_lock<std::mutex>& lock) {
    playback_changed_.wait(lock, [this] { return !block_questions_; });
}

// A stall drops deliveries, makes the rate questions answer false, holds stop_input, close_input
// and stop_playback, and turns a wait on a running playback into an error.
void FakeAudioDevice::set_stall(bool stall) {
    std::lock_guard lock(mutex_);
    stall_ = stall;
    playback_changed_.notify_all();
}

std::vector<std::thread::id> FakeAudioDevice::hanging_call_threads() const {
    std::lock_guard lock(mutex_);
    return hanging_call_threads_;
}

void FakeAudioDevice::hanging_call(std::unique_lock<std::mutex>& lock, bool blocks) {
    // Each call is noted, blocking or not and before its wait, so a test can see which thread is
    // stuck in one.
    hanging_call_threads_.push_back(std::this_thread::get_id());
    if (blocks) playback_changed_.wait(lock, [this] { return !block_stop_ && !stall_; });
}

void FakeAudioDevice::lose_input() {
    std::lock_guard delivering(deliver_mutex_);
    std::lock_guard lock(mutex_);
    // The stream stays open and started: it must still be closed before another open, which clears
    // the loss.
    lost_ = true;
}

void FakeAudioDevice::lose_input_after(std::vector<float> last_block) {
    std::lock_guard lock(mutex_);
    last_block_ = std::move(last_block);
}

int FakeAudioDevice::refresh_count() const {
    std::lock_guard lock(mutex_);
    return refresh_count_;
}

bool FakeAudioDevice::input_open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool FakeAudioDevice::input_started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

int FakeAudioDevice::input_rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

std::vector<FakeAudioDevice::Played> FakeAudioDevice::played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

std::optional<FakeAudioDevice::StereoRequest> FakeAudioDevice::last_stereo_request() const {
    std::lock_guard lock(mutex_);
    return stereo_request_;
}

bool FakeAudioDevice::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

bool FakeAudioDevice::refresh() {
    std::unique_lock lock(mutex_);
    hanging_call(lock, false);  // a re-initialisation may hang on a real device
    question(lock);
    // Counted after the wait, so a refresh still held is not in refresh_count; one that returns
    // false is.
    ++refresh_count_;
    return !open_ && !playing_;
}

bool FakeAudioDevice::is_output_rate_supported(int rate) {
    std::unique_lock lock(mutex_);
    hanging_call(lock, false);
    question(lock);
    if (stall_) return false;  // as a real device after its delay
    return accepted_rates_.count(rate) > 0;
}

std::optional<InputInfo> FakeAudioDevice::default_input() {
    std::lock_guard lock(mutex_);
    return input_;
}

AudioError FakeAudioDevice::open_input(int rate, InputCallback callback) {
    return open_timed_input(
        rate, [callback = std::move(callback)](const float* s, std::int64_t n, std::int64_t lost,
                                               std::chrono::steady_clock::time_point) {
            callback(s, n, lost);
        });
}

AudioError FakeAudioDevice::open_timed_input(int rate, TimedInputCallback callback) {
    std::lock_guard lock(mutex_);
    if (open_) return "an input stream is already open";
    if (!input_ || input_->max_input_channels < 1) return "no default input device";
    if (fail_open_) return "scripted failure at open";
    // Refusals come before any change, so a failed open leaves the state as it was and can be
    // retried.
    open_ = true;
    started_ = false;
    lost_ = false;
    rate_ = rate;
    callback_ = std::move(callback);
    return std::nullopt;
}

AudioError FakeAudioDevice::start_input() {
    std::lock_guard lock(mutex_);
    if (!open_) return "no input stream is open";
    // The stream stays open after this failure, so the caller still has to close it.
    if (fail_start_) return "scripted failure at start";
    started_ = true;
    return std::nullopt;
}

AudioError FakeAudioDevice::stop_input() {
    // Waits for a callback in progress; once the stop succeeds, deliveries are refused until the
    // next start.
    std::lock_guard delivering(deliver_mutex_);
    std::unique_lock lock(mutex_);
    hanging_call(lock, true);
    if (!open_) return "no input stream is open";
    started_ = false;
    return std::nullopt;
}

AudioError FakeAudioDevice::close_input() {
    std::lock_guard delivering(deliver_mutex_);
    std::unique_lock lock(mutex_);
    hanging_call(lock, true);
    if (!open_) return "no input stream is open";
    open_ = false;
    started_ = false;
    callback_ = nullptr;
    return std::nullopt;
}

bool FakeAudioDevice::input_running() {
    std::optional<std::vector<float>> last;
    {
        std::lock_guard lock(mutex_);
        // The swap empties last_block_, so the loss plays out once. mutex_ is let go before
        // deliver and lose_input, which lock it themselves.
        last.swap(last_block_);
        if (!last) return open_ && started_ && !lost_;
    }
    deliver(*last);
    lose_input();
    return false;
}

AudioError FakeAudioDevice::record_stereo(int rate, std::int64_t frames, double suggested_latency,
                                          std::vector<float>& interleaved, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    stereo_request_ = StereoRequest{rate, frames, suggested_latency};
    ++stereo_requests_;
    hanging_call(lock, false);
    playback_changed_.notify_all();
    playback_changed_.wait(lock, stop, [this] { return !block_stereo_; });
    // A stop wins over the checks below, even if set_block_stereo has let go by then; interleaved
    // is untouched unless the recording succeeds.
    if (stop.stop_requested()) return "stopped";
    if (!input_ || input_->max_input_channels < 2) return "no stereo input device";
    if (stereo_rates_ && !stereo_rates_->count(rate)) return "rate refused in stereo";
    if (fail_stereo_) return "scripted failure of the stereo recording";
    // Stored data is cut or padded with silence to frames * 2 samples: 3 frames with 4 samples
    // stored give those 4 and 2 zeros. A negative count gives an empty recording.
    std::vector<float> out(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * 2, 0.0f);
    std::copy_n(stereo_data_.begin(), std::min(out.size(), stereo_data_.size()), out.begin());
    interleaved = std::move(out);
    return std::nullopt;
}

AudioError FakeAudioDevice::play(std::vector<float> samples, int rate) {
    std::lock_guard lock(mutex_);
    // The new call ends the previous playback even when it then fails.
    playing_ = false;
    playback_changed_.notify_all();
    if (fail_play_) return "scripted failure of the playback";
    played_.push_back(Played{std::move(samples), rate});
    // Without blocking, or with no samples, the playback is over at once and wait_playback has
    // nothing to wait for.
    playing_ = block_playback_ && !played_.back().samples.empty();
    return std::nullopt;
}

AudioError FakeAudioDevice::wait_playback(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    hanging_call(lock, false);
    playback_changed_.wait(lock, stop, [this] { return !playing_ || stall_; });
    // Read before playing_ is cleared. A stop request ends the playback too and counts as success
    // unless the device is stalled; a stall with nothing playing is no error.
    const bool stalled = playing_ && stall_;
    playing_ = false;
    playback_changed_.notify_all();
    if (stalled) return "scripted stall of the output device";
    return std::nullopt;
}

void FakeAudioDevice::stop_playback() {
    std::unique_lock lock(mutex_);
    // Held by set_block_stop, this leaves playing_ as it was, so a wait_playback goes on waiting
    // as well.
    hanging_call(lock, true);
    playing_ = false;
    playback_changed_.notify_all();
}
