/*
 * Gives the time between two sample positions, in either order, as a number and as a label made
 * from that same rounded number.
 */
#include "speed/delta_t_format.h"

#include <cmath>
#include <cstdio>

double delta_t_seconds(double from, double to, int rate) {
    if (rate <= 0) return 0.0;
    return std::round(std::abs(to - from) / rate * 1e6) / 1e6;
}

std::string delta_t_text(double from, double to, int rate) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", delta_t_seconds(from, to, rate));
    return std::string("Δt = ") + buffer + " s";
}
