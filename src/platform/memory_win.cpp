// Available memory on Windows: the physical memory that can be used now
// without writing other programs' pages to disk.
#include <windows.h>

#include "platform/memory.h"

std::optional<std::uint64_t> available_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return static_cast<std::uint64_t>(status.ullAvailPhys);
}

std::optional<std::uint64_t> physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}
