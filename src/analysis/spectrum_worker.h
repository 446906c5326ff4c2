#pragma once
// Spectra of long runs of samples, computed on a thread of its own so that the
// window keeps responding. Only the newest request counts: one that arrives
// while another waits replaces it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/spectrum.h"

// Samples first .. first + count - 1 of a shared signal (never copied).
struct SpectrumRequest {
    std::shared_ptr<const std::vector<double>> samples;
    std::int64_t first = 0;
    std::int64_t count = 0;
    double samplerate = 0.0;
};

struct SpectrumResult {
    std::uint64_t generation = 0;  // grows with every request; newer is larger
    std::int64_t first = 0;        // the run the spectrum describes
    std::int64_t count = 0;
    SpectrumStatus status = SpectrumStatus::ok;
    Spectrum spectrum;  // empty unless status is ok
    std::string error;  // why the spectrum is empty, if it is
};

class SpectrumWorker {
public:
    // Runs up to this many samples are cheap enough to compute at once.
    static constexpr std::int64_t kSyncThreshold = 65536;
    static bool is_small(std::int64_t count) { return count <= kSyncThreshold; }
    // Runs longer than this start only once no newer request has come for
    // kSettleTime, so that a drag does not queue up transforms nobody sees.
    static constexpr std::int64_t kSettleThreshold = 2'000'000;
    static constexpr std::chrono::milliseconds kSettleTime{40};

    // `on_result` runs on the worker thread, one result at a time, in growing
    // generations. It must not call back into the worker; it should only hand
    // the result to the thread that draws it, which drops a result older than
    // the one it shows (a compute_now may have overtaken it in the meantime).
    explicit SpectrumWorker(std::function<void(SpectrumResult)> on_result);
    // Waits for a computation in progress (its result is not delivered).
    ~SpectrumWorker();
    SpectrumWorker(const SpectrumWorker&) = delete;
    SpectrumWorker& operator=(const SpectrumWorker&) = delete;

    // Queues the request in place of any waiting one and returns its generation.
    // A computation already running finishes and is delivered, unless a
    // compute_now or cancel came after its request.
    std::uint64_t submit(SpectrumRequest request);

    // Computes on the calling thread and returns the result with a new
    // generation; once it has started no older result is delivered (it waits
    // for a delivery in progress, never for a computation). When the FFTW
    // planner is busy on another thread (a long transform being planned), the
    // request goes to the worker instead, under the same generation, and
    // nothing is returned: the result comes through the callback.
    std::optional<SpectrumResult> compute_now(const SpectrumRequest& request);

    // Drops the waiting request and the delivery of the running one; once it
    // returns, no result is delivered until the next submit's.
    void cancel();

    // Generation of the latest submit, compute_now or cancel.
    std::uint64_t latest_generation() const;

    // Blocks until no request waits or runs (and its delivery has returned).
    void wait_idle();

private:
    void run();
    static SpectrumResult compute(const SpectrumRequest& request, std::uint64_t generation,
                                  bool wait_for_planner);

    std::function<void(SpectrumResult)> on_result_;
    mutable std::mutex mutex_;
    std::mutex delivery_mutex_;  // held across a delivery and across compute_now's and
                                 // cancel's raising of floor_
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<SpectrumRequest> pending_;
    std::uint64_t pending_generation_ = 0;
    std::uint64_t latest_ = 0;
    std::uint64_t floor_ = 0;  // results of this generation or older are dropped
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
