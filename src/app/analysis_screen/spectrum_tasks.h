#pragma once
// Spectra of the visible part, computed as tasks of the window's task runner
// with the summary that draws them. Only the newest request counts: one that
// comes while a short computation runs waits for it (so that a drag still
// shows curves), replacing any other waiting one; one that comes while a long
// computation runs abandons it. A result is handed over on the main thread
// only if no cancel or newer result came after its request. Main thread only;
// nothing here ever waits for a computation.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/spectrum_request.h"
#include "app/task_runner.h"

class MinMaxSummary;

class SpectrumTasks {
public:
    // A result, with the summary of its magnitudes made off the main thread
    // (null when the spectrum is empty).
    using Delivery =
        std::function<void(const SpectrumResult&, std::shared_ptr<const MinMaxSummary>)>;

    // Long runs start once no newer request has come for `settle_time`.
    explicit SpectrumTasks(Delivery deliver,
                           std::chrono::milliseconds settle_time = std::chrono::milliseconds(40));

    // Returns the request's generation.
    std::uint64_t submit(SpectrumRequest request);
    // No result of a request made so far will be handed over.
    void cancel();
    // Generation of the latest submit or cancel.
    std::uint64_t latest_generation() const { return latest_; }
    // A computation runs or waits.
    bool busy() const { return runner_.busy() || pending_.has_value(); }
    // Tests and benchmarks: processes events until nothing runs or waits.
    void wait_idle();

private:
    struct Waiting {
        SpectrumRequest request;
        std::uint64_t generation = 0;
    };
    void launch(Waiting w);

    Delivery deliver_;
    std::chrono::milliseconds settle_time_;
    TaskRunner runner_;
    std::optional<Waiting> pending_;
    std::int64_t running_count_ = 0;
    std::uint64_t latest_ = 0;
    std::uint64_t floor_ = 0;  // results of this generation or older are dropped
};
