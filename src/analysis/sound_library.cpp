/*
 * Reads semicolon-separated lists of sounds and turns their entries into file paths. A list's
 * bytes pass a UTF-8 check, are split into lines and cut into fields. The path of the list and the
 * path of a sound both go through the same lookup, one component at a time, which accepts a first
 * letter in the other case. Merging two lists stamps the second one's entries with their folder,
 * and the sound lookup depends on that stamp.
 */
#include "analysis/sound_library.h"

#include <cctype>

#include "text/text_file.h"

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The result is a view into the caller's bytes, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Gives at least one field, and a trailing semicolon adds an empty one: "Bell; bell.wav;" becomes
// "Bell", " bell.wav" and "".
std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const auto cut = line.find(';');
        fields.emplace_back(line.substr(0, cut));
        if (cut == std::string_view::npos) return fields;
        line.remove_prefix(cut + 1);
    }
}

// Empty components are dropped, so doubled, leading and trailing separators vanish and "a\\/b"
// gives "a", "b".
std::vector<std::string> path_components(std::string_view written) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : written) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // component.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

}  // namespace

std::string LibraryEntry::title() const {
    return fields.empty() ? std::string() : std::string(trimmed(fields[0]));
}

std::string LibraryEntry::file_name() const {
    return fields.size() < 2 ? std::string() : std::string(trimmed(fields[1]));
}

std::optional<std::vector<LibraryEntry>> parse_library_list(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    std::vector<LibraryEntry> entries;
    for (std::string_view line : split_lines(bytes)) {
        line = trimmed(line);
        if (line.empty()) continue;
        entries.push_back({split_fields(line)});
    }
    return entries;
}

std::filesystem::path resolve_library_path(const std::filesystem::path& base,
                                           std::string_view written) {
    namespace fs = std::filesystem;
    fs::path relative;
    // Tracks the spelling actually chosen so far, so each component is looked for inside the
    // folder found before it.
    fs::path found = base;
    for (std::string part : path_components(written)) {
        std::error_code erreur;
        const auto u8 = [](const std::string& s) {
            // Going through char8_t makes the path read the bytes as UTF-8, whatever the
            // platform's narrow encoding.
            return fs::path(std::u8string(s.begin(), s.end()));
        };
        if (!fs::exists(found / u8(part), erreur) && std::isalpha(unsigned(part[0]))) {
            std::string other = part;
            other[0] = std::isupper(unsigned(part[0])) ? char(std::tolower(unsigned(part[0])))
                                                       : char(std::toupper(unsigned(part[0])));
            if (fs::exists(found / u8(other), erreur)) part = other;
        }
        found /= u8(part);
        relative /= u8(part);
    }
    return relative;
}

LibraryList read_library_list(const std::filesystem::path& base) {
    const std::filesystem::path path = base / resolve_library_path(base, kLibraryListPath);
    std::error_code erreur;
    if (!std::filesystem::exists(path, erreur)) return {LibraryList::Status::missing, {}};
    const std::optional<std::string> bytes = read_file_bytes(path);
    std::optional<std::vector<LibraryEntry>> entries;
    if (bytes) entries = parse_library_list(*bytes);
    // Reached with no entries both when the read failed and when the bytes were not valid UTF-8.
    if (!entries) return {LibraryList::Status::unreadable, {}};
    return {LibraryList::Status::ok, std::move(*entries)};
}

LibraryList read_library_lists(const std::filesystem::path& base,
                               const std::filesystem::path& user_base) {
    LibraryList list = read_library_list(base);
    if (user_base.empty()) return list;
    LibraryList own = read_library_list(user_base);
    // Only an ok status is downgraded; a missing first list stays missing, though the user's
    // entries are still appended.
    if (own.status == LibraryList::Status::unreadable && list.status == LibraryList::Status::ok)
        list.status = LibraryList::Status::unreadable;
    for (LibraryEntry& e : own.entries) {
        e.base = user_base;
        list.entries.push_back(std::move(e));
    }
    return list;
}

std::filesystem::path library_sound_path(const LibraryEntry& entry) {
    const std::string written = std::string(kLibrarySoundFolder) + entry.file_name();
    if (entry.base.empty()) return resolve_library_path(".", written);
    return entry.base / resolve_library_path(entry.base, written);
}
