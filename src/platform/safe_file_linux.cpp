// SafeFile on Linux: a new file made with O_EXCL, fsync, then rename(2),
// which replaces the target atomically within its folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/safe_file_system.h"

namespace safe_file_system {

namespace {

std::string system_error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

bool create_new(const std::filesystem::path& temporary, const std::filesystem::path& target,
                std::string& error) {
    error.clear();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno != EEXIST) error = system_error("cannot create the file");
        return false;
    }
    // The new file keeps the rights of the one it replaces.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
    if (::close(fd) != 0) {
        error = system_error("cannot create the file");
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool is_read_only(const std::filesystem::path& target) {
    return ::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0;
}

std::string flush_to_disk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return system_error("cannot reopen the file");
    const bool synced = ::fsync(fd) == 0;
    std::string error = synced ? std::string() : system_error("cannot write the file to disk");
    if (::close(fd) != 0 && error.empty()) error = system_error("cannot write the file to disk");
    return error;
}

std::string replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return system_error("cannot rename the file");
    // The new name itself on the disk; a folder that can't be synced (some
    // network file systems) has the file all the same.
    const int folder = ::open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

}  // namespace safe_file_system
