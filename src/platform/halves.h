#pragma once
// One pass over a long array on both cores: the second half runs on a thread
// of its own while the calling thread does the first. A pass over an hour of
// sound otherwise leaves the machine's second core idle.
#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>

// Below this many elements a pass is too short to pay for a thread.
inline constexpr std::size_t kHalvesFrom = std::size_t{1} << 21;

// Calls work(begin, end) for [0, n) split in two at a multiple of `align`
// (so that blocks of `align` elements stay whole), and returns once both
// halves are done. Whole on the calling thread when n is under `from`, when
// the machine has one core or when no thread can be started.
template <class Work>
void in_two_halves(std::size_t n, std::size_t align, Work&& work, std::size_t from = kHalvesFrom) {
    const std::size_t half = n / 2 / align * align;
    if (n < from || half == 0 || std::thread::hardware_concurrency() < 2) {
        work(std::size_t{0}, n);
        return;
    }
    std::thread second;
    try {
        second = std::thread([&work, half, n] { work(half, n); });
    } catch (const std::system_error&) {
        work(std::size_t{0}, n);
        return;
    }
    work(std::size_t{0}, half);
    second.join();
}
