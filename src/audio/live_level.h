#pragma once
// The level of the latest samples as the live view shows it: RMS and peak in
// dB below full scale, and whether the input clips.
#include <cstdint>
#include <string>

struct LevelReading {
    double rms_dbfs = 0.0;   // 20 log10(rms): a full-scale sine reads -3 dB
    double peak_dbfs = 0.0;  // 20 log10(max |x|)
    float peak = 0.0f;       // max |x|, for the saturation warning
};

// Lowest level shown; anything quieter (digital silence too) reads as below it.
inline constexpr double kLiveLevelFloorDb = -90.0;

// Of `count` samples; what is not a number counts for nothing. No sample at
// all reads as silence.
LevelReading measure_level(const float* samples, std::int64_t count);

// "−12 dB" (a true minus sign, whole decibels), "0 dB", and "< −90 dB" at
// or below the floor. UTF-8.
std::string level_text(double dbfs);
