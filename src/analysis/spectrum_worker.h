#pragma once
// Spectra computed on a thread of their own, so that the window keeps
// responding whatever the length. Only the newest request counts: one that
// arrives while another waits replaces it, and every result carries the
// generation of its request so that the receiver can drop a stale one.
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
    Spectrum spectrum;  // empty unless status is ok; its frequency step is the request's
    std::string error;  // why the spectrum is empty, if it is
};

class SpectrumWorker {
public:
    // Runs longer than this start only once no newer request has come for the
    // settle time, so that a drag does not queue up transforms nobody sees.
    static constexpr std::int64_t kSettleThreshold = 2'000'000;
    static constexpr std::chrono::milliseconds kSettleTime{40};

    // `on_result` runs on the worker thread, one result at a time, in growing
    // generations. It must not call back into the worker; it should only hand
    // the result to the thread that draws it.
    explicit SpectrumWorker(std::function<void(SpectrumResult)> on_result,
                            std::chrono::milliseconds settle_time = kSettleTime);
    // Waits for a computation in progress (its result is not delivered).
    ~SpectrumWorker();
    SpectrumWorker(const SpectrumWorker&) = delete;
    SpectrumWorker& operator=(const SpectrumWorker&) = delete;

    // Queues the request in place of any waiting one and returns its generation.
    // A computation already running finishes and is delivered, unless a cancel
    // came after its request.
    std::uint64_t submit(SpectrumRequest request);

    // Drops the waiting request and the delivery of the running one; once it
    // returns, no result is delivered until the next submit's.
    void cancel();

    // Generation of the latest submit or cancel.
    std::uint64_t latest_generation() const;

    // Blocks until no request waits or runs (and its delivery has returned).
    void wait_idle();

private:
    void run();
    static SpectrumResult compute(const SpectrumRequest& request, std::uint64_t generation);

    std::function<void(SpectrumResult)> on_result_;
    const std::chrono::milliseconds settle_time_;
    mutable std::mutex mutex_;
    std::mutex delivery_mutex_;  // held across a delivery and across cancel's raising of floor_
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
