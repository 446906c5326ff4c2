/*
 * Sets a reserve aside from available memory and tests requests against the rest.
 */
#include "platform/memory.h"

#include <algorithm>

std::uint64_t usable_memory_bytes(std::uint64_t available) {
    constexpr std::uint64_t kMinimumMargin = 256ull << 20;
    const std::uint64_t margin = std::max(available / 4, kMinimumMargin);
    // Below 256 MiB the unsigned subtraction would wrap, hence 0; 1 GiB gives 768 MiB.
    return available > margin ? available - margin : 0;
}

bool fits_in_available_memory(std::uint64_t bytes, std::optional<std::uint64_t> available) {
    return !available || bytes <= usable_memory_bytes(*available);
}
