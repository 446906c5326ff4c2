#include "platform/memory.h"

#include <algorithm>

bool fits_in_available_memory(std::uint64_t bytes, std::optional<std::uint64_t> available) {
    if (!available) return true;
    constexpr std::uint64_t kMinimumMargin = 256ull << 20;
    const std::uint64_t margin = std::max(*available / 4, kMinimumMargin);
    return *available > margin && bytes <= *available - margin;
}
