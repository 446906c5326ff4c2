/*
 * Submits runs of generated samples to a SpectrumWorker and checks what its callback receives:
 * which requests are answered, in what order, and with what generation, count, status and
 * frequency step. The callback runs on another thread, so it stores results under a mutex that the
 * test also takes to read them. Each check comes after wait_idle() or after the worker's
 * destruction, when nothing more is being delivered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>
#include <thread>

#include "analysis/fft_engine.h"
#include "analysis/spectrum_worker.h"

namespace {

std::shared_ptr<const std::vector<double>> tone(std::int64_t n, double hz, double fs) {
    auto x = std::make_shared<std::vector<double>>(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) (*x)[j] = std::sin(2 * std::numbers::pi * hz * j / fs);
    return x;
}

// Must be declared before the worker whose callback fills it, so that it outlives that worker.
// generations() takes the mutex itself, and a std::mutex can't be locked twice by one thread, so
// call it without holding the lock.
struct Received {
    std::mutex mutex;
    std::vector<SpectrumResult> results;

    std::vector<std::uint64_t> generations() {
        std::lock_guard lock(mutex);
        std::vector<std::uint64_t> g;
        for (const auto& r : results) g.push_back(r.generation);
        return g;
    }
};

TEST(SpectrumWorker, LatestRequestWinsAndResultsComeInOrder) {
    const auto samples = tone(200000, 1000, 10000);
    Received got;
    std::promise<void> release;
    // Once the promise is set, later waits return at once, so only deliveries made before the
    // release are held back.
    std::shared_future<void> released = release.get_future().share();
    SpectrumWorker worker([&](SpectrumResult r) {
        released.wait();  // holds the first delivery until every request is in
        std::lock_guard lock(got.mutex);
        got.results.push_back(std::move(r));
    });

    std::vector<std::uint64_t> issued;
    // Each request has its own length, from 100000 to 119000 samples, so a result's count tells
    // which request it answers.
    for (int i = 0; i < 20; ++i)
        issued.push_back(worker.submit({samples, 0, 100000 + 1000 * i, 10000.0}));
    // Must come before wait_idle(): a delivery still blocked on the future would keep the worker
    // from ever becoming idle.
    release.set_value();
    worker.wait_idle();

    const std::vector<std::uint64_t> delivered = got.generations();
    ASSERT_FALSE(delivered.empty());
    EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
    // Together with the sorted check, no equal neighbours means strictly increasing generations:
    // no request is answered twice.
    EXPECT_EQ(std::adjacent_find(delivered.begin(), delivered.end()), delivered.end());
    EXPECT_EQ(delivered.back(), issued.back());
    EXPECT_LE(delivered.size(), 2u);  // the one running when the others came, and the last
    EXPECT_TRUE(std::is_sorted(issued.begin(), issued.end()));

    // Declared after the worker, so it is unlocked before the worker's destructor runs.
    std::lock_guard lock(got.mutex);
    const SpectrumResult& last = got.results.back();
    // The last request has i = 19: 100000 + 1000 * 19 = 119000.
    EXPECT_EQ(last.count, 119000);
    EXPECT_EQ(last.spectrum.size, 119000);
    // The tone falls exactly on a bin, 1000 * 119000 / 10000 = 11900, which is why the tolerance
    // can be so small.
    EXPECT_NEAR(last.spectrum.peak_frequency(), 1000.0, 1e-6);
    EXPECT_EQ(worker.latest_generation(), issued.back());
}

TEST(SpectrumWorker, EachResultCarriesTheStepOfItsOwnRate) {
    const auto samples = tone(8000, 1000, 8000);
    Received got;
    SpectrumWorker worker([&](SpectrumResult r) {
        std::lock_guard lock(got.mutex);
        got.results.push_back(std::move(r));
    });
    worker.submit({samples, 0, 8000, 8000.0});
    // Without this wait the second request could replace the first, and only one result would
    // arrive.
    worker.wait_idle();
    worker.submit({samples, 0, 4000, 176400.0});
    worker.wait_idle();
    std::lock_guard lock(got.mutex);
    ASSERT_EQ(got.results.size(), 2u);
    EXPECT_DOUBLE_EQ(got.results[0].spectrum.frequency_step, 1.0);
    // The step is rate / count: 176400 / 4000 = 44.1 Hz here, and 8000 / 8000 = 1 Hz above.
    EXPECT_DOUBLE_EQ(got.results[1].spectrum.frequency_step, 44.1);
}

TEST(SpectrumWorker, CancelAndBadRunsAndShutdown) {
    const auto samples = tone(1000, 100, 1000);
    Received got;
    {
        SpectrumWorker worker([&](SpectrumResult r) {
            std::lock_guard lock(got.mutex);
            got.results.push_back(std::move(r));
        });
        // Samples 900 to 1099 are asked for, but there are only 1000. The next two requests have
        // no samples at all, then a single one. Each must still be answered, with an error text
        // and an empty spectrum.
        const std::uint64_t bad = worker.submit({samples, 900, 200, 1000.0});
        worker.wait_idle();
        worker.submit({nullptr, 0, 0, 1000.0});
        worker.wait_idle();
        worker.submit({samples, 10, 1, 1000.0});
        worker.wait_idle();
        {
            // Held in this block only: the callback takes the same mutex, so holding it while the
            // destructor joins could deadlock.
            std::lock_guard lock(got.mutex);
            ASSERT_EQ(got.results.size(), 3u);
            EXPECT_EQ(got.results[0].generation, bad);
            for (const auto& r : got.results) {
                EXPECT_NE(r.status, SpectrumStatus::ok);
                EXPECT_TRUE(r.spectrum.empty());
                EXPECT_FALSE(r.error.empty());
            }
            got.results.clear();
        }
        worker.cancel();
        worker.submit({samples, 0, 1000, 1000.0});
        // Destroyed with the request waiting or running: joins without crashing.
    }
    std::lock_guard lock(got.mutex);
    EXPECT_LE(got.results.size(), 1u);
}

}  // namespace

// Long runs wait for the requests to settle. The settle time is given: an
// hour that no test outlasts, or none at all.
TEST(SpectrumWorker, LongRunsWaitUntilRequestsSettle) {
    const std::int64_t n = SpectrumWorker::kSettleThreshold + 4096;
    auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        (*samples)[static_cast<std::size_t>(i)] = std::sin(0.05 * static_cast<double>(i));
    std::mutex m;
    std::vector<std::int64_t> computed;
    auto record = [&](SpectrumResult r) {
        std::lock_guard lock(m);
        computed.push_back(r.count);
    };
    {
        // Back-to-back requests, as during a drag: none of the long ones starts
        // before the last short one replaces it.
        SpectrumWorker worker(record, std::chrono::hours(1));
        // Start k plus count n - 8 + k reaches n at most (k = 4), so these runs stay inside the
        // samples, and the shortest, n - 8, is still above the threshold.
        for (std::int64_t k = 0; k < 5; ++k) worker.submit({samples, k, n - 8 + k, 44100.0});
        worker.submit({samples, 0, 1000, 44100.0});
        worker.wait_idle();
        std::lock_guard lock(m);
        // The braces make a list of one element, not 1000 elements.
        EXPECT_EQ(computed, std::vector<std::int64_t>{1000});
        computed.clear();
    }
    SpectrumWorker worker(record, std::chrono::milliseconds(0));
    worker.submit({samples, 0, n, 44100.0});
    worker.wait_idle();
    std::lock_guard lock(m);
    EXPECT_EQ(computed, std::vector<std::int64_t>{n});
}
