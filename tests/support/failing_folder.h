#pragma once
// A folder where a write runs out of room part way, for the tests of the
// writers (Linux). Two ways, a parameter of the tests:
// - FullDisk: a 64 KiB tmpfs mounted on the folder (as root, which the
//   build machines are; elsewhere the case is skipped) and filled by a
//   ballast file up to its last page once the test's own files are in;
// - SizeLimit: a limit on the size of the files this process writes
//   (RLIMIT_FSIZE, 4 KiB), under which a write beyond it fails with EFBIG.
// In both cases what the program writes there fails after its first bytes.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>

enum class WriteFault { FullDisk, SizeLimit };

inline const char* write_fault_name(WriteFault fault) {
    return fault == WriteFault::FullDisk ? "FullDisk" : "SizeLimit";
}

class FailingFolder {
public:
    explicit FailingFolder(WriteFault fault) : fault_(fault) {
        path_ = std::filesystem::temp_directory_path() /
                ("vt_failing_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
        if (fault_ == WriteFault::FullDisk)
            mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~FailingFolder() {
        disarm();
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    // False when this fault can't be made here (the reason for a skip).
    bool usable() const { return fault_ == WriteFault::SizeLimit || mounted_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // From now on writes fail: the disk is full but for one page, or files
    // may not grow beyond 4 KiB.
    void arm() {
        if (fault_ == WriteFault::FullDisk) {
            std::ofstream ballast(path_ / kBallast, std::ios::binary);
            const std::string page(4096, '\xAA');
            while (ballast.write(page.data(), page.size())) ballast.flush();
            ballast.close();
            // Leaves the last page or two free, so that a new file starts.
            std::filesystem::resize_file(path_ / kBallast,
                                         std::filesystem::file_size(path_ / kBallast) - 8192);
        } else if (!limit_) {
            limit_.emplace();
            ::getrlimit(RLIMIT_FSIZE, &*limit_);
            old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
            rlimit small = *limit_;
            small.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
    }
    // Writes work again (the limit goes; the ballast stays until the end).
    void disarm() {
        if (!limit_) return;
        ::setrlimit(RLIMIT_FSIZE, &*limit_);
        ::signal(SIGXFSZ, old_handler_);
        limit_.reset();
    }

    // The names in the folder, but the ballast.
    std::set<std::string> names() const {
        std::set<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            if (e.path().filename() != kBallast) r.insert(e.path().filename().string());
        return r;
    }

private:
    static constexpr const char* kBallast = ".ballast";
    WriteFault fault_;
    std::filesystem::path path_;
    bool mounted_ = false;
    std::optional<rlimit> limit_;
    sighandler_t old_handler_ = SIG_DFL;
};

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
