#include "audio/mono_recorder.h"

#include <algorithm>

namespace {
constexpr std::size_t kMinRingSamples = 1 << 16;
}

MonoRecorder::MonoRecorder(RecorderOptions options) : options_(options) {}

MonoRecorder::~MonoRecorder() {
    if (device_) stop();
}

AudioError MonoRecorder::start(AudioDevice& device, int rate) {
    if (device_) return "a recording is already running";
    if (rate <= 0) return "invalid sample rate";
    const auto ring_samples = std::max<std::size_t>(
        kMinRingSamples, static_cast<std::size_t>(options_.ring_seconds * rate));
    ring_ = std::make_unique<SpscRing<float>>(ring_samples);
    samples_.clear();
    lost_ = false;
    blocks_ = 0;
    dropped_ = 0;

    recording_ = true;
    AudioError error = device.open_input(
        rate, [this](const float* samples, std::int64_t frames) { on_block(samples, frames); });
    if (!error) {
        error = device.start_input();
        if (error) device.close_input();
    }
    if (error) {
        recording_ = false;
        return error;
    }

    device_ = &device;
    drain_quit_ = false;
    drain_thread_ = std::thread([this] { drain_loop(); });
    return std::nullopt;
}

RecordingResult MonoRecorder::stop() {
    RecordingResult result;
    if (!device_) {
        result.error = "no recording is running";
        return result;
    }
    recording_ = false;  // from now on the callback keeps nothing
    {
        std::lock_guard lock(drain_mutex_);
        drain_quit_ = true;
    }
    drain_wake_.notify_all();
    drain_thread_.join();

    AudioError stop_error = device_->stop_input();
    AudioError close_error = device_->close_input();
    device_ = nullptr;
    drain_now();

    result.dropped_blocks = dropped_.load();
    if (lost_) {
        result.error = "the input device was lost during the recording";
    } else if (stop_error) {
        result.error = stop_error;
    } else if (close_error) {
        result.error = close_error;
    } else if (samples_.empty()) {
        result.error = "no block arrived";
    }
    result.samples = std::move(samples_);
    samples_ = {};
    ring_.reset();
    return result;
}

void MonoRecorder::on_block(const float* samples, std::int64_t frames) noexcept {
    if (!recording_.load(std::memory_order_acquire) || frames <= 0) return;
    // A full ring means the drain thread is far behind: drop rather than wait.
    if (!ring_->try_push(samples, static_cast<std::size_t>(frames))) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    blocks_.fetch_add(1, std::memory_order_release);
}

void MonoRecorder::drain_now() {
    ring_->drain([this](const float* samples, std::size_t n) {
        samples_.insert(samples_.end(), samples, samples + n);
    });
}

void MonoRecorder::drain_loop() {
    using Clock = std::chrono::steady_clock;
    std::int64_t seen_blocks = 0;
    auto last_activity = Clock::now();
    std::unique_lock lock(drain_mutex_);
    while (!drain_quit_) {
        drain_wake_.wait_for(lock, options_.drain_period, [this] { return drain_quit_; });
        if (drain_quit_) break;
        lock.unlock();
        drain_now();
        const std::int64_t blocks = blocks_.load(std::memory_order_acquire);
        const auto now = Clock::now();
        if (blocks != seen_blocks) {
            seen_blocks = blocks;
            last_activity = now;
        }
        if (recording_ && !lost_ &&
            (now - last_activity > options_.stall_timeout || !device_->input_running())) {
            lost_ = true;
        }
        lock.lock();
    }
}
