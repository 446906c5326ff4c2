/*
 * Reads a file's raw bytes, checks bytes for UTF-8 and cuts text into lines, as three independent
 * steps. Reading neither checks the encoding nor changes line ends. The lines are views into the
 * text passed in, which must outlive them.
 */
#include "text/text_file.h"

#include <fstream>
#include <iterator>

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // "\r\n" counts as one line end, or it would add an empty line; "\n\n" does hold one.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A final line end opens no further line: "a\n" gives one line, an empty text none.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;  // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;  // continuation byte, C0/C1 overlong, F5..FF
        }
        // Must come before the bytes after the lead are read, as a sequence may be cut off by the
        // end.
        if (end - p < length) return false;
        // Only the second byte has a narrowed range: E0 80 80 fails because 80 is below A0.
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::error_code error;
    // The error code keeps this from throwing; a missing path or a folder gives nothing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Through read(), which turns a read error into the stream's bad state:
    // read through a stream buffer's iterators, the error is thrown instead.
    std::string bytes;
    char chunk[16384];
    // The last, short chunk makes read() fail yet still counts its bytes, so the loop tests
    // gcount().
    while (file.read(chunk, sizeof chunk), file.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
    // Reaching the end sets only the eof and fail bits, so an empty file gives an empty string.
    if (file.bad()) return std::nullopt;
    return bytes;
}
