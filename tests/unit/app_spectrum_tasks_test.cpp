// Spectra as tasks of the window: the newest request wins, results come in
// order with their own rate, a cancel or a newer request drops what is not
// handed over yet, and long runs wait for the requests to settle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <numbers>

#include "app/analysis_screen/spectrum_tasks.h"
#include "plot/minmax_summary.h"

namespace {

std::shared_ptr<const std::vector<double>> tone(std::int64_t n, double hz, double fs) {
    auto x = std::make_shared<std::vector<double>>(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) (*x)[j] = std::sin(2 * std::numbers::pi * hz * j / fs);
    return x;
}

struct Received {
    std::vector<SpectrumResult> results;
    std::vector<std::shared_ptr<const MinMaxSummary>> summaries;

    SpectrumTasks::Delivery delivery() {
        return [this](const SpectrumResult& r, std::shared_ptr<const MinMaxSummary> s) {
            results.push_back(r);
            summaries.push_back(std::move(s));
        };
    }
    std::vector<std::uint64_t> generations() const {
        std::vector<std::uint64_t> g;
        for (const auto& r : results) g.push_back(r.generation);
        return g;
    }
};

bool wait_until(const std::function<bool()>& condition, int limit_ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

}  // namespace

TEST(SpectrumTasks, LatestRequestWinsAndResultsComeInOrder) {
    const auto samples = tone(200000, 1000, 10000);
    Received got;
    SpectrumTasks tasks(got.delivery());
    std::vector<std::uint64_t> issued;
    // Back to back, as during a drag: nothing is handed over meanwhile.
    for (int i = 0; i < 20; ++i)
        issued.push_back(tasks.submit({samples, 0, 100000 + 1000 * i, 10000.0}));
    tasks.wait_idle();

    const std::vector<std::uint64_t> delivered = got.generations();
    ASSERT_FALSE(delivered.empty());
    EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
    EXPECT_EQ(std::adjacent_find(delivered.begin(), delivered.end()), delivered.end());
    EXPECT_EQ(delivered.back(), issued.back());
    EXPECT_LE(delivered.size(), 2u);  // the one running when the others came, and the last
    const SpectrumResult& last = got.results.back();
    EXPECT_EQ(last.count, 119000);
    EXPECT_EQ(last.spectrum.size, 119000);
    ASSERT_TRUE(got.summaries.back());
    EXPECT_EQ(tasks.latest_generation(), issued.back());
}

TEST(SpectrumTasks, EachResultCarriesTheStepOfItsOwnRate) {
    const auto samples = tone(8000, 1000, 8000);
    Received got;
    SpectrumTasks tasks(got.delivery());
    tasks.submit({samples, 0, 8000, 8000.0});
    tasks.wait_idle();
    tasks.submit({samples, 0, 4000, 176400.0});
    tasks.wait_idle();
    ASSERT_EQ(got.results.size(), 2u);
    EXPECT_DOUBLE_EQ(got.results[0].spectrum.frequency_step, 1.0);
    EXPECT_DOUBLE_EQ(got.results[1].spectrum.frequency_step, 44.1);
    EXPECT_EQ(got.results[0].spectrum.peak_bin, 1000);
}

TEST(SpectrumTasks, BadRunsFailAndACancelDropsWhatIsNotHandedOver) {
    const auto samples = tone(1000, 100, 1000);
    Received got;
    SpectrumTasks tasks(got.delivery());
    const std::uint64_t bad = tasks.submit({samples, 900, 200, 1000.0});
    tasks.wait_idle();
    tasks.submit({nullptr, 0, 0, 1000.0});
    tasks.wait_idle();
    tasks.submit({samples, 10, 1, 1000.0});
    tasks.wait_idle();
    ASSERT_EQ(got.results.size(), 3u);
    EXPECT_EQ(got.results[0].generation, bad);
    for (std::size_t i = 0; i < got.results.size(); ++i) {
        EXPECT_NE(got.results[i].status, SpectrumStatus::ok);
        EXPECT_FALSE(got.summaries[i]);
        EXPECT_FALSE(got.results[i].error.empty());
    }
    got.results.clear();
    tasks.submit({samples, 0, 1000, 1000.0});
    tasks.cancel();
    EXPECT_FALSE(tasks.busy());  // at once: nothing is waited for
    tasks.wait_idle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.results.empty());
}

TEST(SpectrumTasks, DestroyedWithAComputationRunningHandsNothingOver) {
    const auto samples = tone(3'000'000, 100, 44100);
    Received got;
    {
        SpectrumTasks tasks(got.delivery(), std::chrono::milliseconds(0));
        tasks.submit({samples, 0, 3'000'000, 44100.0});
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.results.empty());
}

// Long runs wait for the requests to settle, and a newer request abandons
// them instead of waiting for them. The settle time is given: an hour that
// no test outlasts, or none at all.
TEST(SpectrumTasks, LongRunsWaitUntilRequestsSettleAndGiveWayToNewerOnes) {
    const std::int64_t n = kLongSpectrumRun + 4096;
    const auto samples = tone(n, 440, 44100);
    {
        Received got;
        SpectrumTasks tasks(got.delivery(), std::chrono::hours(1));
        for (std::int64_t k = 0; k < 5; ++k) tasks.submit({samples, k, n - 8 + k, 44100.0});
        tasks.submit({samples, 0, 1000, 44100.0});
        ASSERT_TRUE(wait_until([&] { return !tasks.busy(); }));
        ASSERT_EQ(got.results.size(), 1u);
        EXPECT_EQ(got.results[0].count, 1000);
    }
    Received got;
    SpectrumTasks tasks(got.delivery(), std::chrono::milliseconds(0));
    tasks.submit({samples, 0, n, 44100.0});
    ASSERT_TRUE(wait_until([&] { return !tasks.busy(); }, 60000));
    ASSERT_EQ(got.results.size(), 1u);
    EXPECT_EQ(got.results[0].count, n);
}
