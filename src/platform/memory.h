#pragma once
// How much memory the program can still take without making the system swap
// or its out-of-memory killer step in, and how much the machine has. Asked
// before a large allocation or a transform, whose size may come from a file
// nobody checked.
#include <cstdint>
#include <optional>
#include <string>

// Bytes available now for new allocations (Linux: MemAvailable, within the
// room the control groups of the process leave, the tightest of every level
// up, v1 or v2, their reclaimable page cache counted as free; Windows: the
// physical memory available). Nothing when the system does not say.
std::optional<std::uint64_t> available_memory_bytes();

// The memory of the machine as the program may use it: the physical memory,
// within the tightest limit of the process's control groups (Linux).
// Nothing when the system does not say.
std::optional<std::uint64_t> physical_memory_bytes();

// Whether `bytes` more can be taken while leaving a margin of a quarter of
// what is available and at least 256 MiB for the rest of the system. True
// when the system does not say (the allocation itself is then the check).
bool fits_in_available_memory(std::uint64_t bytes,
                              std::optional<std::uint64_t> available = available_memory_bytes());

// What of `available` may be taken: all of it less that margin.
std::uint64_t usable_memory_bytes(std::uint64_t available);

#ifdef __linux__
// What a Linux system says of its memory, read from the files under the
// folder `root` ("" for this system: proc/meminfo, proc/self/cgroup,
// proc/self/mountinfo and the control group trees they name; tests give a
// made-up tree).
struct SystemMemory {
    std::optional<std::uint64_t> physical;   // MemTotal within the tightest limit
    std::optional<std::uint64_t> available;  // MemAvailable within the tightest room
};
SystemMemory linux_memory(const std::string& root);
#endif
