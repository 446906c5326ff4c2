#include "analysis/fftw_support.h"

#include <cstdint>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Large arrays are backed by huge pages where the system offers them: filling
// hundreds of megabytes page by page costs more than the transform itself.
void ask_for_huge_pages(void* p, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

std::mutex& retired_mutex() {
    static std::mutex m;
    return m;
}
std::vector<fftw_plan>& retired_plans() {
    static std::vector<fftw_plan> plans;
    return plans;
}

void destroy_retired_plans() {  // with the planner lock held
    std::vector<fftw_plan> plans;
    {
        std::lock_guard lock(retired_mutex());
        plans.swap(retired_plans());
    }
    for (fftw_plan p : plans) fftw_destroy_plan(p);
}

}  // namespace

std::mutex& fftw_planner_mutex() {
    static std::mutex mutex;
    return mutex;
}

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

std::unique_lock<std::mutex> planner_lock(bool wait) {
    std::unique_lock lock(fftw_planner_mutex(), std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        throw PlannerBusy();
    destroy_retired_plans();
    return lock;
}

void retire_plan(fftw_plan p) {
    if (!p) return;
    std::unique_lock lock(fftw_planner_mutex(), std::try_to_lock);
    if (lock.owns_lock()) {
        fftw_destroy_plan(p);
    } else {
        std::lock_guard retired(retired_mutex());
        retired_plans().push_back(p);
    }
}
