/*
 * Checks a ring that one thread fills with try_push() and another empties with drain(). A push
 * takes all its items or none, and drain() hands the waiting items to a callback as a pointer and
 * a count. The callbacks here append, so the items may come in several runs, as they do when they
 * straddle the end of the storage.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/spsc_ring.h"

namespace {

std::vector<int> drain_all(SpscRing<int>& ring) {
    std::vector<int> out;
    ring.drain([&](const int* items, std::size_t n) { out.insert(out.end(), items, items + n); });
    return out;
}

TEST(SpscRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
    SpscRing<int> ring(8);
    ASSERT_EQ(ring.capacity(), 8u);
    const int first[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ring.try_push(first, 6));
    const int three[] = {7, 8, 9};
    // Six of the eight places are taken, so three items don't fit in the two left. The drain below
    // shows that no part of them went in.
    EXPECT_FALSE(ring.try_push(three, 3));  // all or nothing
    EXPECT_EQ(drain_all(ring), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    ASSERT_TRUE(ring.try_push(three, 3));  // wraps around the end
    const int more[] = {10, 11, 12, 13, 14};
    // 3 + 5 = 8 fills the ring to the last place: the whole capacity is usable.
    ASSERT_TRUE(ring.try_push(more, 5));
    EXPECT_EQ(drain_all(ring), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_TRUE(drain_all(ring).empty());
}

TEST(SpscRing, CapacityRoundsUpToAPowerOfTwo) {
    EXPECT_EQ(SpscRing<float>(1000).capacity(), 1024u);
    EXPECT_EQ(SpscRing<float>(1024).capacity(), 1024u);
}

TEST(SpscRing, LosesNothingUnderAProducerThreadWhenTheConsumerKeepsUp) {
    constexpr int kBlocks = 20000;
    constexpr int kBlock = 37;  // not a divisor of the capacity: blocks straddle the wrap
    SpscRing<int> ring(1024);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<int> block(kBlock);
        int next = 0;
        for (int b = 0; b < kBlocks; ++b) {
            // The numbers run on from block to block, so each item received must equal its index.
            for (int& v : block) v = next++;
            while (!ring.try_push(block.data(), block.size())) std::this_thread::yield();
        }
        done = true;
    });
    std::vector<int> received;
    received.reserve(kBlocks * kBlock);
    const auto keep = [&](const int* items, std::size_t n) {
        received.insert(received.end(), items, items + n);
    };
    for (bool finished = false; !finished;) {
        // Reading the flag after the drain instead could miss a block pushed between the two, and
        // the loop would end with it still in the ring.
        finished = done.load();  // everything pushed before is drained below
        ring.drain(keep);
    }
    producer.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kBlocks * kBlock));
    for (std::size_t i = 0; i < received.size(); ++i) {
        ASSERT_EQ(received[i], static_cast<int>(i)) << "at " << i;
    }
}

}  // namespace
