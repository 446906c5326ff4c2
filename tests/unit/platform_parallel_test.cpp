// The split of long passes over the cores: every part runs once, and a part's
// failure reaches the caller only after all parts have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/parallel.h"

namespace {

TEST(RunInParts, RunsEachPartOnceOverRunsThatCoverAll) {
    for (const int parts : {1, 2, 3}) {
        std::vector<std::atomic<int>> seen(1000);
        run_in_parts(parts, [&](int part) {
            for (std::int64_t i = part_start(1000, part, parts);
                 i < part_start(1000, part + 1, parts); ++i)
                ++seen[static_cast<std::size_t>(i)];
        });
        for (const auto& s : seen) ASSERT_EQ(s.load(), 1) << parts << " parts";
    }
}

// The helper's exception reaches the caller as the caller's own does, and
// neither before the other part has ended.
TEST(RunInParts, AFailingPartIsThrownAfterTheOthersEnd) {
    for (const int failing : {0, 1}) {
        std::atomic<bool> other_ended{false};
        EXPECT_THROW(run_in_parts(2,
                                  [&](int part) {
                                      if (part == failing) throw std::runtime_error("part");
                                      other_ended = true;
                                  }),
                     std::runtime_error);
        EXPECT_TRUE(other_ended.load()) << "failing part " << failing;
    }
}

// Two callers at once (a superseded spectrum still running beside the new
// one): the helper serves one, the other runs its parts itself; both end whole.
TEST(RunInParts, TwoCallersAtOnceBothEndWhole) {
    constexpr std::int64_t kItems = 200000;
    std::vector<std::atomic<int>> seen(2 * kItems);
    auto caller = [&](std::int64_t offset) {
        for (int round = 0; round < 50; ++round)
            run_in_parts(2, [&](int part) {
                for (std::int64_t i = part_start(kItems, part, 2);
                     i < part_start(kItems, part + 1, 2); ++i)
                    ++seen[static_cast<std::size_t>(offset + i)];
            });
    };
    std::thread other(caller, kItems);
    caller(0);
    other.join();
    for (const auto& s : seen) ASSERT_EQ(s.load(), 50);
}

}  // namespace
