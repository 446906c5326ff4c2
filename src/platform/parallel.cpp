#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> parts_limit{kMaxParallelParts};

// A thread kept for the parts of long passes, made at the first and waiting
// between them: a thread made for each pass took new memory from the
// allocator each time (2 MB more at the peak of a spectrum of a million
// points). One caller at a time; another caller meanwhile runs its parts
// itself.
class Helper {
public:
    // Starts `job` on the helper's thread, unless another caller holds it or
    // no thread can be made.
    bool try_start(std::function<void()> job) {
        const std::lock_guard lock(mutex_);
        if (taken_) return false;
        if (!started_) {
            try {
                // Never joined: it waits for work until the process ends.
                std::thread([this] { loop(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            started_ = true;
        }
        taken_ = true;
        job_ = std::move(job);
        wake_.notify_one();
        return true;
    }
    // Until the job started has ended; the helper is then free.
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !job_; });
        taken_ = false;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return static_cast<bool>(job_); });
            lock.unlock();
            job_();  // its caller neither touches job_ nor returns meanwhile
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> job_;
    bool started_ = false, taken_ = false;
};

// Made once and never destroyed: a task left running at the end of the
// process may still use them.
Helper* helpers() {
    static Helper* const h = new Helper[kMaxParallelParts - 1];
    return h;
}

}  // namespace

int parallel_parts() {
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
            const std::lock_guard lock(failed_mutex);
            if (!failed) failed = std::current_exception();
        }
    };
    Helper* h = helpers();
    std::vector<int> started, here = {0};
    for (int part = 1; part < parts; ++part) {
        const bool helped =
            part < kMaxParallelParts && h[part - 1].try_start([&run, part] { run(part); });
        (helped ? started : here).push_back(part);
    }
    for (const int part : here) run(part);
    for (const int part : started) h[part - 1].wait();
    if (failed) std::rethrow_exception(failed);
}
