/*
 * Measures a block of samples as RMS and peak levels in decibels, neither RMS nor its text going
 * below a shared floor, and words such a level for display.
 */
#include "audio/live_level.h"

#include <algorithm>
#include <cmath>

#include "audio/input_meter.h"

LevelReading measure_level(const float* samples, std::int64_t count) {
    double sum = 0.0;
    std::int64_t counted = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const float x = samples[i];
        // Only a NaN differs from itself; a single one in the sum would turn the whole RMS into
        // NaN.
        if (x != x) continue;
        sum += double(x) * x;
        ++counted;
    }
    LevelReading r;
    r.peak = block_peak(samples, count);
    r.peak_dbfs = peak_dbfs(r.peak, kLiveLevelFloorDb);
    const double rms = counted > 0 ? std::sqrt(sum / double(counted)) : 0.0;
    r.rms_dbfs = rms > 0 ? std::max(kLiveLevelFloorDb, 20.0 * std::log10(rms)) : kLiveLevelFloorDb;
    return r;
}

std::string level_text(double dbfs) {
    static const std::string minus = "\u2212";
    // Negated so that a NaN takes this branch too and never reaches lround.
    if (!(dbfs > kLiveLevelFloorDb)) return "< " + minus + std::to_string(int(-kLiveLevelFloorDb)) + " dB";
    const long db = std::lround(dbfs);
    if (db < 0) return minus + std::to_string(-db) + " dB";
    return std::to_string(db) + " dB";
}
