/*
 * Binary size units, 64-bit so that 4 * GiB doesn't wrap to 0.
 */
#pragma once
#include <cstdint>

inline constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
