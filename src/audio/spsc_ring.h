#pragma once
// A fixed-size ring for one producer thread and one consumer thread, without
// locks: the audio callback pushes, a worker drains. All memory is taken at
// construction, so pushing never allocates.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

template <typename T>
class SpscRing {
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
    // Room for at least `capacity` items (rounded up to a power of two).
    explicit SpscRing(std::size_t capacity) {
        std::size_t size = 1;
        while (size < capacity) size *= 2;
        buffer_.resize(size);
        mask_ = size - 1;
    }

    std::size_t capacity() const { return buffer_.size(); }

    // Producer only. Copies all `n` items, or none when they don't fit.
    bool try_push(const T* items, std::size_t n) noexcept {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        if (n > buffer_.size() - (head - tail)) return false;
        const std::size_t start = head & mask_;
        const std::size_t first = std::min(n, buffer_.size() - start);
        std::copy_n(items, first, buffer_.data() + start);
        std::copy_n(items + first, n - first, buffer_.data());
        head_.store(head + n, std::memory_order_release);
        return true;
    }

    // Consumer only. How many items can be drained now.
    std::size_t readable() const noexcept {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }

    // Consumer only. Hands every item available now, at most `max`, to
    // `sink(const T*, count)` in order (in at most two calls) and returns how
    // many there were. Items are consumed once `sink` has returned.
    template <typename Sink>
    std::size_t drain(Sink&& sink, std::size_t max = static_cast<std::size_t>(-1)) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t n = std::min(head - tail, max);
        if (n == 0) return 0;
        const std::size_t start = tail & mask_;
        const std::size_t first = std::min(n, buffer_.size() - start);
        sink(buffer_.data() + start, first);
        if (n > first) sink(buffer_.data(), n - first);
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

private:
    std::vector<T> buffer_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};  // items ever pushed
    alignas(64) std::atomic<std::size_t> tail_{0};  // items ever drained
};
