#include "audio/mono_recorder.h"

#include <algorithm>
#include <limits>
#include <new>

#include "audio/sound_file.h"
#include "platform/memory.h"
#include "platform/memory_promise.h"

namespace {
constexpr std::size_t kMinRingSamples = 1 << 16;
constexpr std::size_t kGapSlots = 1024;
}  // namespace

MonoRecorder::MonoRecorder(RecorderOptions options) : options_(options) {}

MonoRecorder::~MonoRecorder() {
    if (device_) stop();
}

AudioError MonoRecorder::start(AudioDevice& device, int rate) {
    if (device_) return "a recording is already running";
    if (rate <= 0) return "invalid sample rate";
    try {
        const auto ring_samples = std::max<std::size_t>(
            kMinRingSamples, static_cast<std::size_t>(options_.ring_seconds * rate));
        ring_ = std::make_unique<SpscRing<float>>(ring_samples);
        gaps_ = std::make_unique<SpscRing<Gap>>(kGapSlots);
        meter_ = std::make_shared<InputMeter>();
    } catch (const std::bad_alloc&) {
        return "not enough memory to record";
    }
    samples_ = {};
    known_gaps_.clear();
    pushed_ = 0;
    pending_gap_ = {};
    taken_ = 0;
    lost_frames_ = 0;
    lost_ = false;
    out_of_memory_ = false;
    blocks_ = 0;
    dropped_ = 0;
    kept_ = 0;

    recording_ = true;
    AudioError error = device.open_input(
        rate, [this](const float* samples, std::int64_t frames, std::int64_t lost_before) {
            on_block(samples, frames, lost_before);
        });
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
    // The callback no longer runs: what it still held back is read here,
    // unless the memory was full already (the ring then still holds a block
    // of which a part was kept).
    try {
        if (!out_of_memory_) {
            drain_now();
            if (pending_gap_.count > 0) append_silence(pending_gap_.count);
        }
    } catch (const std::bad_alloc&) {
        out_of_memory_ = true;
    }

    result.dropped_blocks = dropped_.load();
    result.lost_frames = lost_frames_;
    if (out_of_memory_) {
        result.error = "not enough memory for the recording";
    } else if (lost_) {
        result.error = "the input device was lost during the recording";
    } else if (stop_error) {
        result.error = stop_error;
    } else if (close_error) {
        result.error = close_error;
    } else if (samples_.empty()) {
        result.error = "no block arrived";
    }
    // What was captured is handed over also after a failure. Its room as
    // doubles was checked while it grew (room_for).
    try {
        result.samples.assign(samples_.begin(), samples_.end());
    } catch (const std::bad_alloc&) {
        result.samples = {};
        if (!result.error) result.error = "not enough memory for the recording";
    }
    samples_ = {};
    promise_.lower_to(0);
    known_gaps_.clear();
    ring_.reset();
    gaps_.reset();
    return result;
}

void MonoRecorder::on_block(const float* samples, std::int64_t frames,
                            std::int64_t lost_before) noexcept {
    if (!recording_.load(std::memory_order_acquire) || frames <= 0) return;
    meter_->add_block(samples, frames, lost_before);
    auto note_gap = [this](std::int64_t n) {
        if (n <= 0) return;
        if (pending_gap_.count == 0) pending_gap_.position = pushed_;
        pending_gap_.count += n;
    };
    note_gap(lost_before);
    // A gap is told before the samples after it, so that the drain thread,
    // which reads the gaps after the samples it may take, never misses one.
    if (pending_gap_.count > 0 && gaps_->try_push(&pending_gap_, 1)) pending_gap_ = {};
    // A full ring means the drain thread is far behind: the block is lost
    // rather than waited for.
    if (pending_gap_.count == 0 && ring_->try_push(samples, static_cast<std::size_t>(frames))) {
        pushed_ += static_cast<std::uint64_t>(frames);
    } else {
        note_gap(frames);
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    blocks_.fetch_add(1, std::memory_order_release);
}

std::size_t MonoRecorder::room_for(std::size_t n) {
    std::size_t limit = options_.memory_limit_samples ? options_.memory_limit_samples
                                                      : std::numeric_limits<std::size_t>::max();
    const std::size_t wanted = std::min(samples_.size() + n, limit);
    if (wanted > samples_.capacity()) {
        // Room for the growth, and for what the stop needs while the floats
        // are still held: the sound they become (doubles and the summary
        // they are drawn from) for every sample of the new room, which the
        // recording fills before it checks again. It ends before it can take
        // the system's memory or half the machine's, with what it has kept.
        const std::optional<std::uint64_t> available =
            options_.available_memory ? options_.available_memory() : available_memory_bytes();
        const std::optional<std::uint64_t> largest = largest_sound_bytes();
        const auto fits = [&](std::size_t capacity) {
            const std::uint64_t stop_needs =
                std::uint64_t(capacity) * sizeof(float) + sound_memory_bytes(capacity);
            if (largest && stop_needs > *largest) return false;
            // Promised in the process's account, but for the floats written.
            return promise_.ask(stop_needs - std::uint64_t(samples_.size()) * sizeof(float),
                                available);
        };
        std::size_t capacity = std::min(std::max(samples_.capacity() * 2, wanted), limit);
        if (!fits(capacity)) capacity = wanted;
        if (fits(capacity)) {
            try {
                samples_.reserve(capacity);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return std::min(n, samples_.capacity() - samples_.size());
}

void MonoRecorder::append(const float* samples, std::size_t n) {
    const std::size_t room = room_for(n);
    samples_.insert(samples_.end(), samples, samples + room);
    kept_ = static_cast<std::int64_t>(samples_.size());
    if (room < n) throw std::bad_alloc();
}

void MonoRecorder::append_silence(std::int64_t n) {
    const std::size_t room = room_for(static_cast<std::size_t>(n));
    samples_.resize(samples_.size() + room, 0.0f);
    kept_ = static_cast<std::int64_t>(samples_.size());
    lost_frames_ += static_cast<std::int64_t>(room);
    if (room < static_cast<std::size_t>(n)) throw std::bad_alloc();
}

void MonoRecorder::drain_now() {
    // Samples first, then the gaps: every gap before those samples is known.
    const std::size_t available = ring_->readable();
    gaps_->drain(
        [this](const Gap* g, std::size_t n) { known_gaps_.insert(known_gaps_.end(), g, g + n); });
    auto fill_gaps_at = [&](std::uint64_t position) {
        while (!known_gaps_.empty() && known_gaps_.front().position <= position) {
            append_silence(known_gaps_.front().count);
            known_gaps_.pop_front();
        }
    };
    ring_->drain(
        [&](const float* s, std::size_t n) {
            while (n > 0) {
                fill_gaps_at(taken_);
                std::size_t part = n;
                if (!known_gaps_.empty())
                    part = std::min<std::uint64_t>(n, known_gaps_.front().position - taken_);
                append(s, part);
                s += part;
                n -= part;
                taken_ += part;
            }
        },
        available);
    fill_gaps_at(taken_);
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
        // Asked before the drain: every block of a stream that has ended is
        // then in the ring, and the frames kept, told to the user at once,
        // count them all.
        const bool ended = recording_ && !lost_ && !device_->input_running();
        try {
            drain_now();
        } catch (const std::bad_alloc&) {
            // The recording fails; the callback keeps nothing more.
            out_of_memory_ = true;
            recording_ = false;
            lock.lock();
            lost_changed_.notify_all();
            break;
        }
        const std::int64_t blocks = blocks_.load(std::memory_order_acquire);
        const auto now = Clock::now();
        if (blocks != seen_blocks) {
            seen_blocks = blocks;
            last_activity = now;
        }
        if (recording_ && !lost_ && (ended || now - last_activity > options_.stall_timeout))
            lost_ = true;
        lock.lock();
        if (device_lost()) lost_changed_.notify_all();
    }
}

bool MonoRecorder::wait_for_loss(std::stop_token stop) {
    std::unique_lock lock(drain_mutex_);
    return lost_changed_.wait(lock, stop, [this] { return device_lost(); });
}
