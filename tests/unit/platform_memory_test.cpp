#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/memory_promise.h"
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

// Two tasks that ask at the same moment, when the system's figure has not
// dropped yet: what the first was promised, the second can't have.
TEST(MemoryPromise, WhatOneWasPromisedTheOtherCantHave) {
    const std::optional<std::uint64_t> system = 256 * MiB + GiB;  // 1 GiB beyond the margin
    MemoryPromise loading;
    ASSERT_TRUE(loading.ask(700 * MiB, system));
    EXPECT_EQ(promisable_memory_bytes(system), 324 * MiB);
    MemoryPromise spectrum;
    EXPECT_FALSE(spectrum.ask(700 * MiB, system));
    EXPECT_EQ(spectrum.bytes(), 0u);
    EXPECT_TRUE(spectrum.ask(300 * MiB, system));
    // Touched since: the system's figure drops by as much as the promise.
    loading.lower_to(200 * MiB);
    EXPECT_EQ(promised_memory_bytes(), 500 * MiB);
    EXPECT_TRUE(spectrum.ask(300 * MiB + 200 * MiB, system));
    // A promise grows within what the others leave, and shrinks freely.
    EXPECT_FALSE(loading.ask(600 * MiB, system));
    EXPECT_EQ(loading.bytes(), 200 * MiB);
    EXPECT_TRUE(loading.ask(100 * MiB, system));
    {
        MemoryPromise moved = std::move(spectrum);
        EXPECT_EQ(promised_memory_bytes(), 600 * MiB);
    }
    EXPECT_EQ(promised_memory_bytes(), 100 * MiB);
    // A system that says nothing: granted, and counted all the same.
    MemoryPromise unknown;
    EXPECT_TRUE(unknown.ask(64 * GiB, std::nullopt));
    EXPECT_EQ(promised_memory_bytes(), 64 * GiB + 100 * MiB);
}

}  // namespace
