#include "settings/settings_file.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "text/text_file.h"

namespace {

constexpr std::string_view kVolumeKey = "Volume d'enregistrement du microphone";
constexpr std::string_view kRateKey =
    "Fr\xC3\xA9quence d'\xC3\xA9"
    "chantillonnage du microphone";

// White space around a value: ASCII blanks, and the no-break spaces that
// French typography puts around a colon.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";            // U+00A0
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";  // U+202F

std::string_view trim(std::string_view text) {
    const auto strip_front = [&]() {
        if (text.empty()) return false;
        if (std::string_view(" \t\v\f").find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
            return true;
        }
        for (const std::string_view space : {kNoBreakSpace, kNarrowNoBreakSpace}) {
            if (text.substr(0, space.size()) == space) {
                text.remove_prefix(space.size());
                return true;
            }
        }
        return false;
    };
    const auto strip_back = [&]() {
        if (text.empty()) return false;
        if (std::string_view(" \t\v\f").find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
            return true;
        }
        for (const std::string_view space : {kNoBreakSpace, kNarrowNoBreakSpace}) {
            if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) {
                text.remove_suffix(space.size());
                return true;
            }
        }
        return false;
    };
    while (strip_front()) {
    }
    while (strip_back()) {
    }
    return text;
}

// A whole decimal number, optionally signed, with nothing else around it. One
// too large for a long long is still a whole number: it saturates, so that it is
// simply out of range for whoever reads it.
std::optional<long long> parse_whole_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMax)
        return negative ? std::numeric_limits<long long>::min()
                        : std::numeric_limits<long long>::max();
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

// The value of a key line: the text between its first colon and the next one
// (or the end of the line), which must be a whole number.
std::optional<long long> line_value(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view value = line.substr(colon + 1);
    value = value.substr(0, value.find(':'));
    return parse_whole_number(trim(value));
}

}  // namespace

SettingsValues parse_settings_file(const std::optional<std::string>& bytes,
                                   const std::vector<int>& supported_samplerates) {
    const SettingsValues fallback;
    if (!bytes || !is_valid_utf8(*bytes)) return fallback;

    SettingsValues values;
    for (const std::string_view line : split_lines(*bytes)) {
        if (line.find(kVolumeKey) != std::string_view::npos) {
            const std::optional<long long> volume = line_value(line);
            if (!volume) return fallback;
            values.volume_micro_selectionne =
                (*volume >= 0 && *volume <= 100) ? static_cast<int>(*volume) : kFallbackVolume;
        } else if (line.find(kRateKey) != std::string_view::npos) {
            const std::optional<long long> rate = line_value(line);
            if (!rate) return fallback;
            const bool accepted =
                std::any_of(supported_samplerates.begin(), supported_samplerates.end(),
                            [&](int supported) { return supported == *rate; });
            if (accepted) {
                values.freq_echant_defaut = static_cast<int>(*rate);
                return values;
            }
            values.freq_echant_defaut = kFallbackSampleRate;
        }
    }
    return values;
}

std::filesystem::path settings_file_path() {
    // A UTF-8 name: std::filesystem makes it a wide path on Windows.
    return std::filesystem::path(u8"param\u00E8tres.txt");
}

SettingsValues load_settings_file(const std::vector<int>& supported_samplerates) {
    return parse_settings_file(read_file_bytes(settings_file_path()), supported_samplerates);
}

std::optional<std::string> read_first_settings_file(
    const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& path : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return read_file_bytes(path);
    }
    return std::nullopt;
}
