// The memory a Linux system leaves the program, read from made-up trees of
// /proc and /sys/fs/cgroup: the tightest limit of every control group up from
// the process's own, under cgroup v1 and v2, with the page cache that the
// kernel would reclaim counted as free.
#include <gtest/gtest.h>

#ifdef __linux__
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/memory.h"
#include "support/byte_sizes.h"
#include "unit/sound_file_test_files.h"

namespace {

std::string kib(std::uint64_t bytes) { return std::to_string(bytes / 1024) + " kB"; }

// A system's files under a temporary folder: `files` maps a path under the
// root to its text.
class MadeUpSystem {
public:
    MadeUpSystem(std::uint64_t total, std::uint64_t available, const std::string& cgroup,
                 const std::string& mountinfo, const std::map<std::string, std::string>& files) {
        put("proc/meminfo", "MemTotal:       " + kib(total) + "\nMemFree:        " +
                                kib(total / 2) + "\nMemAvailable:   " + kib(available) + "\n");
        put("proc/self/cgroup", cgroup);
        put("proc/self/mountinfo", mountinfo);
        for (const auto& [path, text] : files) put(path, text);
    }
    SystemMemory read() const { return linux_memory(dir_.file("")); }

private:
    void put(const std::string& path, const std::string& text) {
        const std::filesystem::path p = dir_.file(path);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    TempDir dir_;
};

const std::string kV2Mount =
    "31 22 0:28 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// As many Debian and Ubuntu systems before 2021, and this team's machines:
// v1 controllers, v2 beside them without the memory controller.
const std::string kHybridMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:14 - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const std::string kV1Unlimited = "9223372036854771712";

std::string n(std::uint64_t v) { return std::to_string(v); }

struct GroupCase {
    const char* name;
    std::string cgroup, mountinfo;
    std::map<std::string, std::string> files;
    std::uint64_t physical, available;  // expected, the machine having 24 GiB, 20 GiB free
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class CgroupMemory : public ::testing::TestWithParam<GroupCase> {};

TEST_P(CgroupMemory, TheTightestLevelHolds) {
    const GroupCase& c = GetParam();
    const MadeUpSystem system(24 * GiB, 20 * GiB, c.cgroup, c.mountinfo, c.files);
    const SystemMemory m = system.read();
    ASSERT_TRUE(m.physical && m.available);
    EXPECT_EQ(*m.physical, c.physical);
    EXPECT_EQ(*m.available, c.available);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CgroupMemory,
    ::testing::Values(
        GroupCase{"NoLimit",
                  "0::/user.slice/session-1.scope\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/user.slice/session-1.scope/memory.max", "max\n"},
                   {"sys/fs/cgroup/user.slice/session-1.scope/memory.current", n(GiB)},
                   {"sys/fs/cgroup/user.slice/memory.max", "max\n"}},
                  24 * GiB,
                  20 * GiB},
        // The leaf says "max", its slice has the limit.
        GroupCase{"V2LimitOnTheParentSlice",
                  "0::/classe.slice/vel_turi.scope\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/classe.slice/vel_turi.scope/memory.max", "max\n"},
                   {"sys/fs/cgroup/classe.slice/vel_turi.scope/memory.current", n(100 * MiB)},
                   {"sys/fs/cgroup/classe.slice/memory.max", n(GiB)},
                   {"sys/fs/cgroup/classe.slice/memory.current", n(300 * MiB)}},
                  GiB,
                  GiB - 300 * MiB},
        // Right after a large file was read, most of what the group holds is
        // page cache that the kernel gives back first.
        GroupCase{"V2ReclaimableCacheIsFree",
                  "0::/eleve\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/eleve/memory.max", n(2 * GiB)},
                   {"sys/fs/cgroup/eleve/memory.current", n(1900 * MiB)},
                   {"sys/fs/cgroup/eleve/memory.stat",
                    "anon 367001600\nfile 1625292800\nactive_file 52428800\ninactive_file " +
                        n(1500 * MiB) + "\n"}},
                  2 * GiB,
                  2 * GiB - 400 * MiB},
        GroupCase{"V2HighIsALimitToo",
                  "0::/eleve\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/eleve/memory.max", n(4 * GiB)},
                   {"sys/fs/cgroup/eleve/memory.high", n(3 * GiB)},
                   {"sys/fs/cgroup/eleve/memory.current", n(GiB)}},
                  3 * GiB,
                  2 * GiB},
        // The leaf's room is smaller, the parent's limit is tighter.
        GroupCase{"V2EachLevelCounts",
                  "0::/a/b\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/a/b/memory.max", n(4 * GiB)},
                   {"sys/fs/cgroup/a/b/memory.current", n(3 * GiB + 700 * MiB)},
                   {"sys/fs/cgroup/a/memory.max", n(8 * GiB)},
                   {"sys/fs/cgroup/a/memory.current", n(7 * GiB + 900 * MiB)}},
                  4 * GiB,
                  124 * MiB},
        // A container with its own cgroup namespace sees its group as the root.
        GroupCase{
            "V2NamespacedRoot",
            "0::/\n",
            kV2Mount,
            {{"sys/fs/cgroup/memory.max", n(6 * GiB)}, {"sys/fs/cgroup/memory.current", n(GiB)}},
            6 * GiB,
            5 * GiB},
        // The OOM killer took a 500 MB sound at 1.06 GB under such a limit.
        GroupCase{"V1LimitOnTheParent",
                  "9:name=systemd:/\n4:memory:/classe/poste-3\n1:cpu:/\n0::/\n",
                  kHybridMounts,
                  {{"sys/fs/cgroup/memory/classe/poste-3/memory.limit_in_bytes", kV1Unlimited},
                   {"sys/fs/cgroup/memory/classe/poste-3/memory.usage_in_bytes", n(50 * MiB)},
                   {"sys/fs/cgroup/memory/classe/memory.limit_in_bytes", n(GiB)},
                   {"sys/fs/cgroup/memory/classe/memory.usage_in_bytes", n(600 * MiB)},
                   {"sys/fs/cgroup/memory/classe/memory.stat",
                    "cache 262144000\ninactive_file 0\ntotal_inactive_file " + n(200 * MiB) + "\n"},
                   {"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1Unlimited},
                   {"sys/fs/cgroup/memory/memory.usage_in_bytes", n(4 * GiB)}},
                  GiB,
                  GiB - 400 * MiB},
        // A bind mount of the group's own folder (a container without a
        // cgroup namespace): the mount's root is the group.
        GroupCase{"V1MountOfTheGroupItself",
                  "4:memory:/docker/abc\n",
                  "35 31 0:32 /docker/abc /sys/fs/cgroup/memory ro,relatime - cgroup cgroup "
                  "rw,memory\n",
                  {{"sys/fs/cgroup/memory/memory.limit_in_bytes", n(3 * GiB)},
                   {"sys/fs/cgroup/memory/memory.usage_in_bytes", n(GiB)}},
                  3 * GiB,
                  2 * GiB},
        // Less free memory in the machine than in the group.
        GroupCase{"TheMachineHasLess",
                  "0::/eleve\n",
                  kV2Mount,
                  {{"sys/fs/cgroup/eleve/memory.max", n(64 * GiB)},
                   {"sys/fs/cgroup/eleve/memory.current", n(GiB)}},
                  24 * GiB,
                  20 * GiB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CgroupMemory, ASystemWithoutItsFilesSaysNothing) {
    TempDir empty;
    const SystemMemory m = linux_memory(empty.file(""));
    EXPECT_FALSE(m.physical);
    EXPECT_FALSE(m.available);
}

}  // namespace
#endif
