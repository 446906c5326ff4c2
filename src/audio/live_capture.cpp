/*
 * Carries microphone blocks from the audio callback to a reader through two rings, one for samples
 * and one for capture times. on_block() fills them, and pull() empties them into a history of
 * fixed length, from which samples() and capture_time() answer. Positions count lost and dropped
 * frames as well, replaced by silence, so dividing by the rate gives a time. start() must come
 * first, since it sizes and allocates the buffers and resets the counters before the stream opens.
 */
#include "audio/live_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/memory.h"

namespace {

constexpr std::size_t kStampSlots = 1024;
constexpr std::size_t kMinRingFrames = 1 << 14;

std::size_t history_frames(int rate, const LiveCaptureOptions& o) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(o.history_seconds * rate)));
}

// Rounds up to a power of two, with a floor of 16384 frames. With one second of ring, 44100 Hz
// gives 65536 and 8000 Hz gives 16384.
std::size_t ring_frames(int rate, const LiveCaptureOptions& o) {
    std::size_t size = 1;
    const auto wanted =
        std::max(kMinRingFrames, static_cast<std::size_t>(std::ceil(o.ring_seconds * rate)));
    while (size < wanted) size *= 2;
    return size;
}

}  // namespace

LiveCapture::LiveCapture(LiveCaptureOptions options) : options_(options) {}

// The callback writes into the rings through this object, so the stream has to end before they are
// destroyed.
LiveCapture::~LiveCapture() {
    if (device_) stop();
}

// Must add up the same sizes that start() allocates; the history counts twice because it is
// mirrored.
std::size_t LiveCapture::memory_bytes(int rate, const LiveCaptureOptions& options) {
    if (rate <= 0) return 0;
    return 2 * history_frames(rate, options) * sizeof(float) +
           ring_frames(rate, options) * sizeof(float) + kStampSlots * sizeof(Stamp);
}

AudioError LiveCapture::start(AudioDevice& device, int rate) {
    if (device_) return "a capture is already running";
    if (rate <= 0) return "invalid sample rate";
    // All the memory of the capture, taken here and only here (see
    // memory_bytes): the callback and the reader never allocate.
    if (!fits_in_available_memory(memory_bytes(rate, options_)))
        return "not enough memory for the live view";
    try {
        capacity_ = history_frames(rate, options_);
        history_ = std::make_unique<float[]>(2 * capacity_);
        ring_ = std::make_unique<SpscRing<float>>(ring_frames(rate, options_));
        stamps_ = std::make_unique<SpscRing<Stamp>>(kStampSlots);
    } catch (const std::bad_alloc&) {
        history_.reset();
        ring_.reset();
        stamps_.reset();
        capacity_ = 0;
        return "not enough memory for the live view";
    }
    rate_ = rate;
    pushed_ = 0;
    owed_silence_ = 0;
    end_ = 0;
    newest_stamp_.reset();
    blocks_ = 0;
    dropped_ = 0;
    // No block count equals -1, so the first device_lost() call counts as activity and restarts
    // the stall delay.
    seen_blocks_ = -1;
    last_activity_ = Clock::now();

    AudioError error = device.open_timed_input(
        rate, [this](const float* s, std::int64_t n, std::int64_t lost, Clock::time_point t) {
            on_block(s, n, lost, t);
        });
    if (!error) {
        error = device.start_input();
        if (error) device.close_input();
    }
    if (error) return error;
    // Set only on success: a failed start leaves running() false, and the destructor then has
    // nothing to stop.
    device_ = &device;
    return std::nullopt;
}

AudioError LiveCapture::stop() {
    if (!device_) return "no capture is running";
    AudioError stop_error = device_->stop_input();
    // Closed even when stopping failed; the first of the two errors is the one returned.
    AudioError close_error = device_->close_input();
    device_ = nullptr;
    return stop_error ? stop_error : close_error;
}

bool LiveCapture::device_lost() {
    if (!device_) return false;
    const auto now = Clock::now();
    const std::int64_t blocks = blocks_.load(std::memory_order_acquire);
    if (blocks != seen_blocks_) {
        seen_blocks_ = blocks;
        last_activity_ = now;
    }
    // Catches a device that still claims to run but delivers nothing.
    if (now - last_activity_ > options_.stall_timeout) return true;
    return !device_->input_running();
}

// Pays the debt in chunks of at most 1024 zeros. A chunk is counted once it is in the ring, so a
// refusal midway leaves the rest owed for the next block.
bool LiveCapture::push_silence() noexcept {
    static constexpr float kZeros[1024] = {};
    while (owed_silence_ > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(owed_silence_, 1024));
        if (!ring_->try_push(kZeros, n)) return false;
        owed_silence_ -= static_cast<std::int64_t>(n);
        pushed_ += static_cast<std::int64_t>(n);
    }
    return true;
}

void LiveCapture::on_block(const float* samples, std::int64_t frames, std::int64_t lost_before,
                           Clock::time_point captured) noexcept {
    if (frames <= 0) return;
    if (lost_before > 0) owed_silence_ += lost_before;
    // Frames that can't go in now are owed as silence, so that every later
    // position stays a true time.
    const std::int64_t first = pushed_ + owed_silence_;
    // Silence goes first to keep the order. With 1000 frames pushed and 200 lost, a block of 256
    // starts at 1200; if refused, its frames are owed too and the next block starts at 1456.
    if (push_silence() && ring_->try_push(samples, static_cast<std::size_t>(frames))) {
        pushed_ += frames;
    } else {
        owed_silence_ += frames;
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    const Stamp stamp{first, captured};
    // A stamp that finds no room is simply dropped, as the reader keeps just the newest it
    // receives.
    stamps_->try_push(&stamp, 1);
    // Counts refused blocks too, so a slow reader isn't mistaken for a lost device.
    blocks_.fetch_add(1, std::memory_order_release);
}

// Splits the run where the buffer wraps. With a capacity of 10 and end_ at 8, five samples go as
// two at 8 and 18, then three at 0 and 10; reading from position 3 then finds ten in a row at 3 to
// 12.
void LiveCapture::write_history(const float* s, std::size_t n) {
    while (n > 0) {
        const std::size_t at = static_cast<std::size_t>(end_) % capacity_;
        const std::size_t part = std::min(n, capacity_ - at);
        std::memcpy(history_.get() + at, s, part * sizeof(float));
        std::memcpy(history_.get() + at + capacity_, s, part * sizeof(float));
        end_ += static_cast<std::int64_t>(part);
        s += part;
        n -= part;
    }
}

std::int64_t LiveCapture::pull() {
    if (!ring_) return 0;
    const std::int64_t before = end_;
    ring_->drain([this](const float* s, std::size_t n) { write_history(s, n); });
    stamps_->drain([this](const Stamp* st, std::size_t n) { newest_stamp_ = st[n - 1]; });
    return end_ - before;
}

std::int64_t LiveCapture::begin() const {
    return std::max<std::int64_t>(0, end_ - static_cast<std::int64_t>(capacity_));
}

const float* LiveCapture::samples(std::int64_t first) const {
    return history_.get() + static_cast<std::size_t>(first) % capacity_;
}

std::optional<LiveCapture::Clock::time_point> LiveCapture::capture_time(
    std::int64_t position) const {
    if (!newest_stamp_ || rate_ <= 0) return std::nullopt;
    // Negative for positions before the stamp: 4800 frames earlier at 48000 Hz is 0.1 s earlier.
    const double offset = double(position - newest_stamp_->first) / rate_;
    return newest_stamp_->captured +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(offset));
}
