/*
 * Holds what the transforms share around FFTW: one lock for making and destroying plans, aligned
 * allocation, and scratch arrays per thread. Planning code takes the lock through planner_lock,
 * and retire_plan takes it by itself. Each thread reuses its own workspace without locking, then
 * trims it.
 */
#include "analysis/fftw_support.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

std::atomic<bool> huge_page_hints{true};

// Large arrays are backed by huge pages where the system offers them: filling
// hundreds of megabytes page by page costs more than the transform itself.
void ask_for_huge_pages(void* p, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHuge || !huge_page_hints.load(std::memory_order_relaxed)) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // Rounded inwards, so that the advice covers only whole 2 MiB pages of this array: 9 MiB
    // starting 1 MiB past a boundary get 8 MiB advised. A refusal is ignored, as ordinary pages
    // work too.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace

std::mutex& fftw_planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

void set_huge_page_hints(bool on) { huge_page_hints = on; }

void* fftw_bytes(std::size_t bytes) {
    void* p = fftw_malloc(bytes);
    if (!p) throw std::bad_alloc();
    ask_for_huge_pages(p, bytes);
    return p;
}

Workspace& workspace() {
    thread_local Workspace w;
    return w;
}

std::size_t Workspace::bytes() const {
    return reals.bytes() + complexes.bytes() + convolution.bytes() + inner.bytes() +
           block_reals.bytes() + block_complexes.bytes() + block_rows.bytes();
}

void Workspace::trim(std::size_t keep) {
    const std::function<std::size_t()> sizes[] = {
        [&] { return reals.bytes(); },       [&] { return complexes.bytes(); },
        [&] { return convolution.bytes(); }, [&] { return inner.bytes(); },
        [&] { return block_reals.bytes(); }, [&] { return block_complexes.bytes(); },
        [&] { return block_rows.bytes(); }};
    // Same order as sizes, since the index found there picks the release.
    const std::function<void()> releases[] = {
        [&] { reals.release(); },       [&] { complexes.release(); },
        [&] { convolution.release(); }, [&] { inner.release(); },
        [&] { block_reals.release(); }, [&] { block_complexes.release(); },
        [&] { block_rows.release(); }};
    // Whole arrays go, largest first, so the total may end well below keep. A released array must
    // report zero bytes for the loop to end.
    while (bytes() > keep) {
        std::size_t largest = 0;
        for (std::size_t i = 1; i < std::size(sizes); ++i)
            if (sizes[i]() > sizes[largest]()) largest = i;
        releases[largest]();
    }
}

std::unique_lock<std::mutex> planner_lock() { return std::unique_lock(fftw_planner_mutex()); }

// The caller must not hold the planner lock: the mutex is not recursive. Null is accepted, so
// owners can be destroyed with plans never made.
void retire_plan(fftw_plan p) {
    if (!p) return;
    const auto lock = planner_lock();
    fftw_destroy_plan(p);
}
