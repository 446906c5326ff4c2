#pragma once
// The sound library beside the program: a folder of sound files and a text
// list that gives each a title, one entry a line, "title; file name".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the list and the sounds lie, as the program writes them: the list's
// folder and the sounds' folder differ in the case of their first letter.
inline constexpr std::string_view kLibraryListPath = "Sonothèque\\sonothèque.txt";
inline constexpr std::string_view kLibrarySoundFolder = "sonothèque\\";

// One line of the list, cut at every semicolon (fields untrimmed).
struct LibraryEntry {
    std::vector<std::string> fields;
    // The folder that holds the library of this line: empty for the library
    // beside the program (the working directory), else the user's own.
    std::filesystem::path base = {};
    // Field 1, trimmed.
    std::string title() const;
    // Field 2, trimmed; empty when the line has no second field.
    std::string file_name() const;
    bool operator==(const LibraryEntry&) const = default;
};

// Parses the list's bytes (UTF-8, lines ending in LF, CR LF or CR). Blank and
// white-space lines are skipped; every other line is trimmed, then cut at
// every semicolon, and keeps its place. A byte-order mark is not removed: it
// stays at the start of the first title. Nothing when the bytes are not
// valid UTF-8.
std::optional<std::vector<LibraryEntry>> parse_library_list(std::string_view bytes);

// The file named by `written` (backslashes or slashes as separators, relative
// to `base`). A component that does not exist as written is looked for with
// the case of its first letter swapped, so that "Sonothèque" and "sonothèque"
// lead to the same folder on a file system that tells cases apart. When
// neither exists the path is returned as written. The result is relative to
// `base`.
std::filesystem::path resolve_library_path(const std::filesystem::path& base,
                                           std::string_view written);

// The list as found at one opening of the library.
struct LibraryList {
    enum class Status { ok, missing, unreadable };
    Status status = Status::ok;
    std::vector<LibraryEntry> entries;
};

// Reads and parses the list under `base`. Missing: no such file (in either
// spelling of its folder). Unreadable: it can't be opened or read, or is
// not valid UTF-8.
LibraryList read_library_list(const std::filesystem::path& base);

// The library beside the program (under `base`), then the user's own under
// `user_base` (the same layout: "Sonothèque/sonothèque.txt" and its sounds),
// whose entries follow. The status is the first library's; a user's list
// that exists but can't be read makes it unreadable too. Having no list of
// one's own is usual and changes nothing.
LibraryList read_library_lists(const std::filesystem::path& base,
                               const std::filesystem::path& user_base);

// The sound file of `entry`: "sonothèque\" and its file name, under the
// entry's library folder (relative to the working directory for the library
// beside the program).
std::filesystem::path library_sound_path(const LibraryEntry& entry);
