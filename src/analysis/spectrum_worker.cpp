/*
 * Runs one background thread fed from a single waiting slot. submit() fills the slot and wakes
 * run(), which empties it, computes with mutex_ released and hands the result to the callback
 * under delivery_mutex_. mutex_ guards the slot, counters and flags; code needing both mutexes
 * takes delivery_mutex_ first.
 */
#include "analysis/spectrum_worker.h"

#include <span>
#include <utility>

// thread_ is declared last, so the mutexes, conditions and flags exist before run() starts using
// them.
SpectrumWorker::SpectrumWorker(std::function<void(SpectrumResult)> on_result,
                               std::chrono::milliseconds settle_time)
    : on_result_(std::move(on_result)), settle_time_(settle_time), thread_([this] { run(); }) {}

SpectrumWorker::~SpectrumWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t SpectrumWorker::submit(SpectrumRequest request) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = ++latest_;
        pending_ = std::move(request);
        pending_generation_ = generation;
    }
    wake_.notify_one();
    return generation;
}

void SpectrumWorker::cancel() {
    {
        // run() holds this during the callback, so cancel waits out a delivery already past its
        // floor_ check.
        std::lock_guard delivery(delivery_mutex_);
        std::lock_guard lock(mutex_);
        // A cancel takes a generation too: after submit 1, floor_ becomes 2, so result 1 is
        // dropped and the next submit, 3, passes.
        floor_ = ++latest_;
        pending_.reset();
    }
    idle_.notify_all();
}

std::uint64_t SpectrumWorker::latest_generation() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void SpectrumWorker::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !running_; });
}

void SpectrumWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_) return;
        // A long transform started in the middle of a drag would hold up the
        // one the user waits for when the motion stops: wait until requests
        // have settled before starting one.
        if (pending_->count > kSettleThreshold) {
            const std::uint64_t seen = pending_generation_;
            // True when a newer request, a cancel or shutdown ends the wait early; the loop then
            // starts over, and a new long run waits the full settle time again.
            const bool replaced = wake_.wait_for(lock, settle_time_, [&] {
                return stopping_ || !pending_ || pending_generation_ != seen;
            });
            if (replaced) continue;
        }
        SpectrumRequest request = std::move(*pending_);
        const std::uint64_t generation = pending_generation_;
        pending_.reset();
        // Set under the same lock that empties pending_, so wait_idle() can't see both clear while
        // work remains.
        running_ = true;
        lock.unlock();

        SpectrumResult result = compute(request, generation);
        request = {};  // lets go of the samples before the delivery

        {
            std::lock_guard delivery(delivery_mutex_);
            lock.lock();
            const bool deliver = generation > floor_ && !stopping_;
            lock.unlock();
            if (deliver) {
                try {
                    on_result_(std::move(result));
                } catch (...) {
                    // A receiver that failed loses this result; the thread goes on.
                }
            }
        }
        lock.lock();
        running_ = false;
        // A request submitted meanwhile keeps the worker busy, so waiters sleep on until it is
        // done.
        if (!pending_) idle_.notify_all();
    }
}

SpectrumResult SpectrumWorker::compute(const SpectrumRequest& request, std::uint64_t generation) {
    SpectrumResult r;
    r.generation = generation;
    r.first = request.first;
    r.count = request.count;
    const auto size = request.samples ? static_cast<std::int64_t>(request.samples->size()) : 0;
    // An empty run at the very end passes: first 10, count 0 of 10 samples.
    if (!request.samples || request.first < 0 || request.count < 0 || request.first > size ||
        request.count > size - request.first) {
        r.status = SpectrumStatus::failed;
        r.error = "run outside the samples";
        return r;
    }
    const std::span<const double> run(request.samples->data() + request.first,
                                      static_cast<std::size_t>(request.count));
    r.status = compute_spectrum(run, request.samplerate, r.spectrum, &r.error);
    return r;
}
