/*
 * Splits one job over threads made for the call and the calling thread itself, and returns once
 * every part has ended.
 */
#include "analysis/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::atomic<int> parts_limit{kMaxParallelParts};
}

int parallel_parts() {
    // hardware_concurrency may return 0 when the count is unknown.
    const auto cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores, 1, parts_limit.load());
}

void set_parallel_parts_limit(int parts) { parts_limit = std::clamp(parts, 1, kMaxParallelParts); }

void run_in_parts(int parts, const std::function<void(int part)>& work) {
    if (parts <= 1) {
        work(0);
        return;
    }
    std::exception_ptr failed;
    std::mutex failed_mutex;
    auto run = [&](int part) {
        try {
            work(part);
        } catch (...) {
            // Several parts may fail at once: the first to get here is kept, later exceptions are
            // dropped, and the other parts still run to their end.
            const std::lock_guard lock(failed_mutex);
            if (!failed) failed = std::current_exception();
        }
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(parts - 1));
    try {
        for (int part = 1; part < parts; ++part) helpers.emplace_back(run, part);
    } catch (...) {
        // No thread: what was made is joined, the rest done here.
        for (int part = static_cast<int>(helpers.size()) + 1; part < parts; ++part) run(part);
    }
    run(0);
    // The threads hold references to this call's locals, and failed is read below without the
    // lock, so the join must come first.
    helpers.clear();  // joins
    if (failed) std::rethrow_exception(failed);
}
