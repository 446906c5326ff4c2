/*
 * Carries a write through a temporary file with a random name in the target's folder. open()
 * settles the real target and creates that file, the caller fills it, and commit() flushes it and
 * renames it over the target. The path held and the committed flag tell the destructor whether a
 * file is left to remove.
 */
#include "platform/safe_file.h"

#include <random>
#include <system_error>

#include "platform/safe_file_system.h"

namespace {

// "name.wav.k3x9qa" beside "name.wav", as QSaveFile names its own.
std::filesystem::path candidate_name(const std::filesystem::path& target, std::mt19937& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix = ".";
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    std::filesystem::path name = target.filename();
    name += suffix;
    return target.parent_path() / name;
}

}  // namespace

SafeFile::SafeFile(std::filesystem::path target) : target_(std::move(target)) {}

SafeFile::~SafeFile() {
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

bool SafeFile::open() {
    error_.clear();
    if (target_.empty() || !target_.has_filename()) {
        error_ = "no file name";
        return false;
    }
    // A link stays a link: the file it points to is the one replaced.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target_, ec))) {
        // The temporary name is built from the resolved path, so the final rename stays within the
        // real file's folder.
        const auto resolved = std::filesystem::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    if (std::filesystem::is_directory(target_, ec)) {
        error_ = "the name is a folder";
        return false;
    }
    if (safe_file_system::is_read_only(target_)) {
        error_ = "the file is read-only";
        return false;
    }
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = candidate_name(target_, random);
        if (safe_file_system::create_new(candidate, target_, error_)) {
            // Remembered only once created, so the destructor can't remove a file that this object
            // didn't make.
            temporary_ = candidate;
            return true;
        }
        // A failure without a text means the name was taken: another is tried, up to 100 in all.
        if (!error_.empty()) return false;
    }
    error_ = "no free temporary name";
    return false;
}

bool SafeFile::commit() {
    if (temporary_.empty() || committed_) {
        error_ = "not open";
        return false;
    }
    // Flushed before the rename, so that the target's name never leads to content not yet on the
    // disk.
    error_ = safe_file_system::flush_to_disk(temporary_);
    if (error_.empty()) error_ = safe_file_system::replace(temporary_, target_);
    if (!error_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
        return false;
    }
    committed_ = true;
    return true;
}
