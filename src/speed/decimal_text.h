#pragma once
// Numbers as pupils type and read them: a decimal comma or a decimal point.
// No widget.
#include <optional>
#include <string>
#include <string_view>

// The number in `text` (UTF-8): optional spaces around it, an optional sign
// ("+", "-" or the minus sign "−"), digits with at most one decimal mark, ","
// or ".". Nothing for anything else: an empty text, letters, units, a second
// mark, an exponent, digit groups.
std::optional<double> parse_decimal(std::string_view text);

// `value` rounded to `decimals` places and written with a decimal comma
// ("343,2"); a value that rounds to zero is written without a sign, one that
// is not finite as "—".
std::string decimal_comma(double value, int decimals);

// `value` with the fewest digits that read back as the same number, and a
// decimal comma: "1,5", "0,002917", "2".
std::string decimal_comma_shortest(double value);
