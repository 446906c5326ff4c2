// Available memory on Linux: the kernel's estimate of what can be allocated
// without swapping, and the room left under the control group's limit (a
// container, a systemd slice) when that is smaller.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/memory.h"

namespace {

std::optional<std::uint64_t> meminfo_available() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> read_number(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max") return std::nullopt;
    try {
        return std::stoull(text);
    } catch (...) {
        return std::nullopt;
    }
}

// The room under the cgroup v2 limit of this process, if it has one.
std::optional<std::uint64_t> cgroup_room() {
    std::ifstream self("/proc/self/cgroup");
    std::string line;
    while (std::getline(self, line)) {
        if (line.rfind("0::", 0) != 0) continue;
        const std::string dir = "/sys/fs/cgroup" + line.substr(3);
        const auto limit = read_number(dir + "/memory.max");
        const auto used = read_number(dir + "/memory.current");
        if (!limit || !used) return std::nullopt;
        return *limit > *used ? *limit - *used : 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> available_memory_bytes() {
    const auto system = meminfo_available();
    const auto group = cgroup_room();
    if (system && group) return std::min(*system, *group);
    return system ? system : group;
}
