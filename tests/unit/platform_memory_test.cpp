#include <gtest/gtest.h>

#include "platform/memory.h"
#include "support/byte_sizes.h"

namespace {


struct FitCase {
    const char* name;
    std::uint64_t bytes;
    std::optional<std::uint64_t> available;
    bool fits;
};

class MemoryFit : public testing::TestWithParam<FitCase> {};

TEST_P(MemoryFit, LeavesAMarginToTheSystem) {
    EXPECT_EQ(fits_in_available_memory(GetParam().bytes, GetParam().available), GetParam().fits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryFit,
    testing::Values(FitCase{"SmallInPlenty", 100 * MiB, 8 * GiB, true},
                    FitCase{"ThreeQuartersFit", 6 * GiB, 8 * GiB, true},
                    FitCase{"MoreThanThreeQuarters", 6 * GiB + 1, 8 * GiB, false},
                    // On a small machine the margin is at least 256 MiB.
                    FitCase{"SmallMachineKeepsItsMargin", 300 * MiB, 512 * MiB, false},
                    FitCase{"NothingLeft", 1, 200 * MiB, false},
                    FitCase{"HeaderClaimsSixteenGiB", 16 * GiB, 8 * GiB, false},
                    // A system that says nothing: the allocation itself is the check.
                    FitCase{"SystemSaysNothing", 64 * GiB, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AvailableMemory, ThisMachineSaysSomethingPlausible) {
    const std::optional<std::uint64_t> available = available_memory_bytes();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 16 * MiB);
}

}  // namespace
