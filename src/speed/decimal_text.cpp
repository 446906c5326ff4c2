/*
 * Reads numbers typed with a comma or a point, and writes doubles with a comma. Parsing trims the
 * text, then rebuilds it in the plain form std::from_chars takes, refusing any character that
 * doesn't fit. Writing lets the standard library format the value, then swaps the point for a
 * comma. No state is kept between calls.
 */
#include "speed/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view t) {
    // The no-break spaces a spreadsheet or a French keyboard may add.
    constexpr std::string_view nbsp = "\xC2\xA0", narrow_nbsp = "\xE2\x80\xAF";
    // Goes round again after any cut, as the kinds of space can be mixed: a plain space behind a
    // no-break one shows only once that one is gone.
    for (bool again = true; again;) {
        again = false;
        while (!t.empty() && is_space(t.front())) t.remove_prefix(1), again = true;
        while (!t.empty() && is_space(t.back())) t.remove_suffix(1), again = true;
        for (const std::string_view s : {nbsp, narrow_nbsp}) {
            if (t.starts_with(s)) t.remove_prefix(s.size()), again = true;
            if (t.ends_with(s)) t.remove_suffix(s.size()), again = true;
        }
    }
    return t;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    text = trimmed(text);
    std::string normal;
    constexpr std::string_view minus_sign = "\xE2\x88\x92";  // U+2212
    if (text.starts_with(minus_sign)) {
        normal += '-';
        text.remove_prefix(minus_sign.size());
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        // A '+' is dropped, not copied: from_chars refuses one.
        if (text.front() == '-') normal += '-';
        text.remove_prefix(1);
    }
    int digits = 0, marks = 0;
    for (const char c : text) {
        if (is_digit(c)) {
            ++digits;
            normal += c;
        } else if (c == ',' || c == '.') {
            if (++marks > 1) return std::nullopt;
            if (digits == 0) normal += '0';  // from_chars wants a digit before the point
            normal += '.';
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or mark ends here. "5," goes on as "5." and reads as 5; ",5" has become "0.5".
    if (digits == 0) return std::nullopt;
    double value = 0.0;
    const char* end = normal.data() + normal.size();
    const auto r = std::from_chars(normal.data(), end, value, std::chars_format::fixed);
    // A number too large for a double, such as 400 nines, fails here through r.ec.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string decimal_comma(double value, int decimals) {
    if (!std::isfinite(value)) return "\xE2\x80\x94";  // "—"
    char buffer[400];  // the longest fixed form of a double has 309 digits
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string s = buffer;
    // With one decimal, -0.04 prints as "-0.0" and becomes "0,0"; "-0.5" holds another digit and
    // keeps its sign.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string decimal_comma_shortest(double value) {
    if (!std::isfinite(value)) return "\xE2\x80\x94";
    // Room for the smallest values too: near 1e-308, over 300 zeros come before the first digit.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string s(buffer, r.ptr);
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}
