/*
 * Turns spectrum requests into background computations and hands their results to a callback on
 * the main thread. Each request takes a number from one rising counter, and a floor decides which
 * numbers may still be delivered. When a run ends, its completion step launches the request left
 * waiting.
 */
#include "app/analysis_screen/spectrum_tasks.h"

#include <QCoreApplication>
#include <new>

#include "plot/minmax_summary.h"

SpectrumTasks::SpectrumTasks(Delivery deliver, std::chrono::milliseconds settle_time)
    : deliver_(std::move(deliver)), settle_time_(settle_time) {}

std::uint64_t SpectrumTasks::submit(SpectrumRequest request) {
    Waiting w{std::move(request), ++latest_};
    if (runner_.busy() && running_count_ <= kLongSpectrumRun) {
        pending_ = std::move(w);
        return latest_;
    }
    pending_.reset();
    launch(std::move(w));
    return latest_;
}

void SpectrumTasks::cancel() {
    // Cancelling uses up a number: after submits 1 and 2, both become 3, so only 4 onwards passes.
    floor_ = ++latest_;
    pending_.reset();
    runner_.abandon();
}

void SpectrumTasks::launch(Waiting w) {
    struct Output {
        SpectrumResult result;
        std::shared_ptr<const MinMaxSummary> summary;
        bool done = false;
    };
    auto out = std::make_shared<Output>();
    running_count_ = w.request.count;
    const std::uint64_t generation = w.generation;
    // The work captures copies and the shared output, not this, so an abandoned run can outlive
    // the object.
    runner_.replace(
        [out, w = std::move(w), settle = settle_time_](TaskRunner::Context& task) {
            if (w.request.count > kLongSpectrumRun && !task.wait_for(settle)) return;
            try {
                out->result = compute_spectrum_request(w.request, w.generation, task.stop_token());
                if (task.stop_requested()) return;
                // The magnitudes move into the summary; the delivered result no longer holds them.
                if (!out->result.spectrum.empty())
                    out->summary = std::make_shared<const MinMaxSummary>(
                        std::make_shared<const std::vector<double>>(
                            std::move(out->result.spectrum.magnitudes)));
            } catch (const std::bad_alloc&) {
                out->result = {};
                out->result.generation = w.generation;
                out->result.status = SpectrumStatus::failed;
                out->result.error = "not enough memory";
            }
            // Early returns leave this false, so stopped runs deliver nothing, while a memory
            // failure is still reported.
            out->done = true;
        },
        [this, out, generation] {
            if (out->done && generation > floor_) {
                floor_ = generation;
                deliver_(out->result, out->summary);
            }
            if (pending_) launch(*std::exchange(pending_, std::nullopt));
        });
}

void SpectrumTasks::wait_idle() {
    while (busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
