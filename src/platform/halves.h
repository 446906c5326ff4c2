#pragma once
// One pass over a long array on both cores: the second half runs on the
// helper thread of run_in_parts while the calling thread does the first. A
// pass over an hour of sound otherwise leaves the machine's second core idle.
#include <cstddef>

#include "platform/parallel.h"

// Below this many elements a pass is too short to pay for a thread.
inline constexpr std::size_t kHalvesFrom = std::size_t{1} << 21;

// Calls work(begin, end) for [0, n) split in two at a multiple of `align`
// (so that blocks of `align` elements stay whole), and returns once both
// halves are done. Whole on the calling thread when n is under `from` or
// when the machine has one core; the second half on the calling thread too
// when the helper is busy or cannot be started. An exception of either half
// is thrown here, once both have ended.
template <class Work>
void in_two_halves(std::size_t n, std::size_t align, Work&& work, std::size_t from = kHalvesFrom) {
    const std::size_t half = n / 2 / align * align;
    if (n < from || half == 0 || parallel_parts() < 2) {
        work(std::size_t{0}, n);
        return;
    }
    run_in_parts(2, [&](int part) {
        if (part == 0)
            work(std::size_t{0}, half);
        else
            work(half, n);
    });
}
