#include "audio/input_meter.h"

#include <cmath>
#include <cstdio>

void InputMeter::add_block(const float* samples, std::int64_t frames,
                           std::int64_t lost_before) noexcept {
    const float peak = block_peak(samples, frames);
    // Only the reader's reset can come between the load and the exchange: at
    // most one more pass.
    float current = peak_.load(std::memory_order_relaxed);
    while (peak > current &&
           !peak_.compare_exchange_weak(current, peak, std::memory_order_relaxed)) {
    }
    frames_.fetch_add((frames > 0 ? frames : 0) + (lost_before > 0 ? lost_before : 0),
                      std::memory_order_relaxed);
}

float block_peak(const float* samples, std::int64_t count) noexcept {
    // Eight running maxima rather than one: no chain of dependent comparisons,
    // and the compiler can keep them in one vector register. A comparison
    // with what is not a number is false: it is skipped.
    float lanes[8] = {};
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int k = 0; k < 8; ++k) {
            const float a = std::fabs(samples[i + k]);
            lanes[k] = a > lanes[k] ? a : lanes[k];
        }
    }
    float peak = 0.0f;
    for (; i < count; ++i) {
        const float a = std::fabs(samples[i]);
        peak = a > peak ? a : peak;
    }
    for (const float v : lanes) peak = v > peak ? v : peak;
    return peak;
}

double peak_dbfs(float peak, double floor_db) {
    if (!(peak > 0.0f)) return floor_db;
    const double db = 20.0 * std::log10(double(peak));
    return db < floor_db ? floor_db : db;
}

std::string elapsed_text(std::int64_t frames, int rate) {
    const std::int64_t seconds = rate > 0 && frames > 0 ? frames / rate : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

bool SaturationHold::update(float peak, std::int64_t now_ms) {
    if (reaches_full_scale(peak)) {
        seen_ = true;
        last_ms_ = now_ms;
    }
    return seen_ && now_ms - last_ms_ < hold_ms_;
}
