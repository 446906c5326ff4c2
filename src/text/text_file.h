#pragma once
// The small text files kept beside the program (the settings, the library's
// list): their bytes, whichever system wrote them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole file as bytes, or nothing when it is missing or can't be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Splits at LF, CR LF or CR; a last line without its end is kept.
std::vector<std::string_view> split_lines(std::string_view text);
