#pragma once
// How much memory the program can still take without making the system swap
// or its out-of-memory killer step in. Asked before a large allocation or a
// transform, whose size may come from a file nobody checked.
#include <cstdint>
#include <optional>

// Bytes available now for new allocations (Linux: MemAvailable, within the
// limit of the process's control group if it has one; Windows: the physical
// memory available). Nothing when the system does not say.
std::optional<std::uint64_t> available_memory_bytes();

// Whether `bytes` more can be taken while leaving a margin of a quarter of
// what is available and at least 256 MiB for the rest of the system. True
// when the system does not say (the allocation itself is then the check).
bool fits_in_available_memory(std::uint64_t bytes,
                              std::optional<std::uint64_t> available = available_memory_bytes());

// What of `available` may be taken: all of it less that margin.
std::uint64_t usable_memory_bytes(std::uint64_t available);
