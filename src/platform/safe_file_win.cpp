// SafeFile on Windows: a new file made with CREATE_NEW, FlushFileBuffers,
// then MoveFileExW, which replaces the target in one step.
#include <windows.h>

#include "platform/safe_file_system.h"

namespace safe_file_system {

namespace {

std::string system_error(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool create_new(const std::filesystem::path& temporary, const std::filesystem::path&,
                std::string& error) {
    error.clear();
    // CREATE_NEW tests for the name and takes it in one step, so two writers can't both get the
    // same file.
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A taken name leaves `error` empty, which tells SafeFile::open() to try another.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            error = system_error("cannot create the file");
        return false;
    }
    CloseHandle(file);
    return true;
}

bool is_read_only(const std::filesystem::path& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing target would
    // count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::string flush_to_disk(const std::filesystem::path& file) {
    // FlushFileBuffers needs write access. The share mode of 0 makes this fail while the writer
    // still has the file open, so it must be closed before commit().
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return system_error("cannot reopen the file");
    const bool flushed = FlushFileBuffers(handle);
    // The text is made before CloseHandle, which could change the last error code.
    std::string error = flushed ? std::string() : system_error("cannot write the file to disk");
    CloseHandle(handle);
    return error;
}

std::string replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy,
    // which would not be one step.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return system_error("cannot rename the file");
    return {};
}

}  // namespace safe_file_system
