#pragma once
// The system's side of SafeFile (safe_file_linux.cpp, safe_file_win.cpp).
// Each returns an empty text on success, else why it failed.
#include <filesystem>
#include <string>

namespace safe_file_system {

// Creates `temporary`, a file that did not exist, empty, with the access
// rights of `target` when it exists. False when the name was taken (the
// caller tries another); `error` is then empty.
bool create_new(const std::filesystem::path& temporary, const std::filesystem::path& target,
                std::string& error);
// Whether `target` exists and may not be written.
bool is_read_only(const std::filesystem::path& target);
// Writes the file's content through to the disk.
std::string flush_to_disk(const std::filesystem::path& file);
// Renames `from` over `to`, replacing it at once, and puts the change of the
// folder on the disk.
std::string replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace safe_file_system
