#pragma once
// Work split over the machine's cores: the calling thread and a helper thread
// kept for it, waited for before the call returns. Long transforms use it for
// their passes, halves.h for passes over an hour of samples; what each part
// touches is its own.
#include <cstdint>
#include <functional>

// How many parts the long steps are split into: the cores, at most
// kMaxParallelParts (the passes wait on the memory, which the cores share).
constexpr int kMaxParallelParts = 2;
int parallel_parts();
// Caps it (1: everything on the calling thread). Tests and benchmarks use it.
void set_parallel_parts_limit(int parts);

// Runs work(part) for part in [0, parts), part 0 on this thread, and returns
// once all have ended. The first exception of a part is thrown here, after
// the others have ended too. A part whose helper is busy with another
// caller's, or cannot be made, runs here.
void run_in_parts(int parts, const std::function<void(int part)>& work);

// The first of `count` items that part `part` of `parts` takes: runs of about
// equal length, in order.
inline std::int64_t part_start(std::int64_t count, int part, int parts) {
    return count * part / parts;
}

// The items [first, last) of part `part` of `parts` when `count` items go in
// blocks of `block` (the last one maybe shorter): whole blocks to each part.
struct PartItems {
    std::int64_t first, last;
};
inline PartItems part_blocks(std::int64_t count, std::int64_t block, int part, int parts) {
    const std::int64_t blocks = (count + block - 1) / block;
    const std::int64_t last = part_start(blocks, part + 1, parts) * block;
    return {part_start(blocks, part, parts) * block, last < count ? last : count};
}
