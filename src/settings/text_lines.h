#pragma once
// The lines of the small text files kept beside the program (the settings, the
// library's list), whichever system wrote them.
#include <string_view>
#include <vector>

// Splits at LF, CR LF or CR; a last line without its end is kept.
std::vector<std::string_view> split_lines(std::string_view text);
