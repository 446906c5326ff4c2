// Memory on Linux: the kernel's totals, within what the control groups of the
// process allow (a container, a systemd slice, a school's session limits).
// Every level up from the process's own group counts, under cgroup v1 and v2
// alike: a leaf without a limit may sit in a slice that has one, and the
// kernel's out-of-memory killer acts at whichever level fills first.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace {

std::optional<std::uint64_t> least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (a && b) return std::min(*a, *b);
    return a ? a : b;
}

std::optional<std::uint64_t> meminfo_field(const std::string& root, const std::string& field) {
    std::ifstream meminfo(root + "/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == field) return kib * 1024;
    }
    return std::nullopt;
}

// A limit or a count of bytes; none for "max" (v2) or the huge value that v1
// gives for no limit.
std::optional<std::uint64_t> read_bytes_file(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max") return std::nullopt;
    try {
        const std::uint64_t v = std::stoull(text);
        if (v >= (std::uint64_t{1} << 62)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> stat_field(const std::string& dir, const std::string& field) {
    std::ifstream stat(dir + "/memory.stat");
    std::string key;
    std::uint64_t value = 0;
    while (stat >> key >> value)
        if (key == field) return value;
    return std::nullopt;
}

struct Hierarchy {
    std::string mount_point;  // where it is mounted
    std::string mount_root;   // the group it shows there
    std::string group;        // the process's group in it
    bool v2 = false;
};

bool has_item(const std::string& list, const std::string& item) {
    std::stringstream s(list);
    for (std::string part; std::getline(s, part, ',');)
        if (part == item) return true;
    return false;
}

// The hierarchies that may hold a memory controller: the cgroup2 one, and the
// v1 one with "memory" in its options.
std::vector<Hierarchy> memory_hierarchies(const std::string& root) {
    std::vector<Hierarchy> found;
    std::ifstream mounts(root + "/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // id parent major:minor root point options [optional...] - type source super
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::stringstream left(line.substr(0, dash)), right(line.substr(dash + 3));
        std::string id, parent, device, mount_root, point, type, source, super;
        if (!(left >> id >> parent >> device >> mount_root >> point)) continue;
        if (!(right >> type >> source >> super)) continue;
        if (type == "cgroup2")
            found.push_back({point, mount_root, {}, true});
        else if (type == "cgroup" && has_item(super, "memory"))
            found.push_back({point, mount_root, {}, false});
    }
    // id:controllers:path; v2's line is "0::path".
    std::ifstream groups(root + "/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        for (Hierarchy& h : found)
            if (h.v2 ? line.rfind("0::", 0) == 0 : has_item(controllers, "memory")) h.group = path;
    }
    return found;
}

std::optional<std::uint64_t> level_limit(const std::string& dir, bool v2) {
    if (!v2) return read_bytes_file(dir + "/memory.limit_in_bytes");
    return least(read_bytes_file(dir + "/memory.max"), read_bytes_file(dir + "/memory.high"));
}

// The folders of the process's groups, from its own up to the top of each
// hierarchy, that have a memory limit.
struct Level {
    std::string dir;
    bool v2 = false;
};

std::vector<Level> limited_levels(const std::string& root) {
    std::vector<Level> levels;
    for (const Hierarchy& h : memory_hierarchies(root)) {
        std::string relative = h.group;
        if (h.mount_root != "/" && relative.rfind(h.mount_root, 0) == 0)
            relative = relative.substr(h.mount_root.size());
        std::string top = root + h.mount_point;
        while (top.size() > 1 && top.back() == '/') top.pop_back();
        std::string dir = top + relative;
        while (dir.size() > top.size() && dir.back() == '/') dir.pop_back();
        const char* usage = h.v2 ? "/memory.current" : "/memory.usage_in_bytes";
        if (!std::ifstream(dir + usage) && !level_limit(dir, h.v2))
            dir = top;  // a group this mount doesn't show: its top is the nearest
        for (;;) {
            if (level_limit(dir, h.v2)) levels.push_back({dir, h.v2});
            if (dir.size() <= top.size()) break;
            dir = dir.substr(0, dir.rfind('/'));
            if (dir.size() < top.size()) break;
        }
    }
    return levels;
}

// This process's levels, found again every few seconds: reading the mounts
// and every level at each question would cost a spectrum of a second's sound
// as much as the transform.
std::vector<Level> this_process_levels() {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::vector<Level> levels;
    static std::optional<Clock::time_point> found;
    const std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    if (!found || now - *found > std::chrono::seconds(5)) {
        levels = limited_levels("");
        found = now;
    }
    return levels;
}

}  // namespace

// The tightest limit over the levels, and the least room under a limit,
// counting as free the inactive page cache that the kernel would reclaim
// before it failed an allocation.
SystemMemory linux_memory(const std::string& root) {
    SystemMemory m;
    m.physical = meminfo_field(root, "MemTotal:");
    m.available = meminfo_field(root, "MemAvailable:");
    for (const Level& level : root.empty() ? this_process_levels() : limited_levels(root)) {
        const std::optional<std::uint64_t> limit = level_limit(level.dir, level.v2);
        if (!limit) continue;
        std::optional<std::uint64_t> used, reclaimable;
        if (level.v2) {
            used = read_bytes_file(level.dir + "/memory.current");
            reclaimable = stat_field(level.dir, "inactive_file");
        } else {
            used = read_bytes_file(level.dir + "/memory.usage_in_bytes");
            // total_ counts the groups below too, as the usage does.
            reclaimable = stat_field(level.dir, "total_inactive_file");
            if (!reclaimable) reclaimable = stat_field(level.dir, "inactive_file");
        }
        const std::uint64_t taken = used ? *used - std::min(*used, reclaimable.value_or(0)) : 0;
        m.physical = least(m.physical, limit);
        m.available = least(m.available, *limit > taken ? *limit - taken : 0);
    }
    return m;
}
std::optional<std::uint64_t> available_memory_bytes() { return linux_memory("").available; }

std::optional<std::uint64_t> physical_memory_bytes() { return linux_memory("").physical; }
