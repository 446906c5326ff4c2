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
    std::shared_future<void> released = release.get_future().share();
    SpectrumWorker worker([&](SpectrumResult r) {
        released.wait();  // holds the first delivery until every request is in
        std::lock_guard lock(got.mutex);
        got.results.push_back(std::move(r));
    });

    std::vector<std::uint64_t> issued;
    for (int i = 0; i < 20; ++i)
        issued.push_back(worker.submit({samples, 0, 100000 + 1000 * i, 10000.0}));
    release.set_value();
    worker.wait_idle();

    const std::vector<std::uint64_t> delivered = got.generations();
    ASSERT_FALSE(delivered.empty());
    EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
    EXPECT_EQ(std::adjacent_find(delivered.begin(), delivered.end()), delivered.end());
    EXPECT_EQ(delivered.back(), issued.back());
    EXPECT_LE(delivered.size(), 2u);  // the one running when the others came, and the last
    EXPECT_TRUE(std::is_sorted(issued.begin(), issued.end()));

    std::lock_guard lock(got.mutex);
    const SpectrumResult& last = got.results.back();
    EXPECT_EQ(last.count, 119000);
    EXPECT_EQ(last.spectrum.size, 119000);
    EXPECT_NEAR(last.spectrum.peak_frequency(), 1000.0, 1e-6);
    EXPECT_EQ(worker.latest_generation(), issued.back());
}

TEST(SpectrumWorker, NothingOlderArrivesAfterComputeNow) {
    const auto samples = tone(400000, 50, 10000);
    Received got;
    std::atomic<bool> synchronous_done{false};
    std::atomic<int> late{0};
    SpectrumWorker worker([&](SpectrumResult r) {
        if (synchronous_done) ++late;
        std::lock_guard lock(got.mutex);
        got.results.push_back(std::move(r));
    });
    worker.submit({samples, 0, 400000, 10000.0});
    worker.submit({samples, 1, 399999, 10000.0});
    const std::optional<SpectrumResult> now = worker.compute_now({samples, 0, 1000, 10000.0});
    synchronous_done = true;
    worker.wait_idle();

    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(late, 0);
    for (std::uint64_t g : got.generations()) EXPECT_LT(g, now->generation);
    EXPECT_EQ(now->count, 1000);
    EXPECT_NEAR(now->spectrum.peak_frequency(), 50.0, 1e-9);
    EXPECT_TRUE(SpectrumWorker::is_small(1000));
    EXPECT_FALSE(SpectrumWorker::is_small(400000));
}

// Holds the FFTW planner on a thread of its own, as a long planning would.
class PlannerHeld {
public:
    PlannerHeld() {
        std::promise<void> taken;
        holder_ = std::thread([this, &taken] {
            std::lock_guard lock(fftw_planner_mutex());
            taken.set_value();
            release_.get_future().wait();
        });
        taken.get_future().wait();
    }
    ~PlannerHeld() { release(); }
    void release() {
        if (!holder_.joinable()) return;
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> release_;
    std::thread holder_;
};

TEST(SpectrumWorker, ComputeNowNeverWaitsForAnotherThreadsPlanning) {
    const auto samples = tone(30000, 440, 8000);
    Received got;
    SpectrumWorker worker([&](SpectrumResult r) {
        std::lock_guard lock(got.mutex);
        got.results.push_back(std::move(r));
    });
    clear_dft_plans();
    compute_spectrum(std::span(*samples).first(1000), 8000.0);  // a plan to drop later
    const SpectrumRequest request{samples, 0, 24000, 8000.0};
    std::uint64_t handed_over = 0;
    {
        PlannerHeld held;
        // No plan for 24000 points yet, and the planner is taken.
        Spectrum s;
        EXPECT_EQ(compute_spectrum(std::span(*samples).first(24000), 8000.0, s, nullptr, false),
                  SpectrumStatus::planner_busy);
        EXPECT_TRUE(s.empty());
        EXPECT_FALSE(worker.compute_now(request).has_value());
        handed_over = worker.latest_generation();
        clear_dft_plans();  // dropping plans doesn't wait either
        held.release();
        worker.wait_idle();
    }
    const std::vector<std::uint64_t> delivered = got.generations();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], handed_over);
    {
        std::lock_guard lock(got.mutex);
        EXPECT_EQ(got.results[0].status, SpectrumStatus::ok);
        EXPECT_NEAR(got.results[0].spectrum.peak_frequency(), 440.0, 1e-9);
    }

    // With the plan made, the same length is computed at once.
    const std::optional<SpectrumResult> now = worker.compute_now(request);
    ASSERT_TRUE(now.has_value());
    EXPECT_GT(now->generation, handed_over);
}

TEST(SpectrumWorker, CancelAndBadRunsAndShutdown) {
    const auto samples = tone(1000, 100, 1000);
    Received got;
    {
        SpectrumWorker worker([&](SpectrumResult r) {
            std::lock_guard lock(got.mutex);
            got.results.push_back(std::move(r));
        });
        const std::uint64_t bad = worker.submit({samples, 900, 200, 1000.0});
        worker.wait_idle();
        worker.submit({nullptr, 0, 0, 1000.0});
        worker.wait_idle();
        worker.submit({samples, 10, 1, 1000.0});
        worker.wait_idle();
        {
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

TEST(SpectrumWorker, LongRunsReplacedDuringADragAreNeverComputed) {
    const std::int64_t n = SpectrumWorker::kSettleThreshold + 4096;
    auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        (*samples)[static_cast<std::size_t>(i)] = std::sin(0.05 * static_cast<double>(i));
    std::mutex m;
    std::vector<std::int64_t> computed;
    SpectrumWorker worker([&](SpectrumResult r) {
        std::lock_guard lock(m);
        computed.push_back(r.count);
    });
    // Back-to-back requests, as during a drag: only the last one is transformed.
    for (std::int64_t k = 0; k < 5; ++k) worker.submit({samples, k, n - 8 + k, 44100.0});
    worker.wait_idle();
    std::lock_guard lock(m);
    EXPECT_EQ(computed, std::vector<std::int64_t>{n - 4});
}
