/*
 * Works out speeds, their spread, a line through the origin and the figures shown beside them,
 * from the arguments alone. speed_of() sets what a usable row is, and the fit holds every row to
 * it. Where too little data is given, the result is left empty instead of dividing by zero.
 */
#include "speed/speed_statistics.h"

#include <algorithm>
#include <cmath>

std::optional<double> speed_of(double distance_m, double delay_s) {
    if (!std::isfinite(distance_m) || !std::isfinite(delay_s)) return std::nullopt;
    if (distance_m <= 0.0 || delay_s <= 0.0) return std::nullopt;
    const double v = distance_m / delay_s;
    // Two valid inputs can still overflow: 1 m over 1e-310 s is beyond a double.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

SpeedSummary summarise_speeds(std::span<const double> speeds) {
    SpeedSummary s;
    s.count = static_cast<int>(speeds.size());
    if (speeds.empty()) return s;
    double sum = 0.0;
    for (const double v : speeds) sum += v;
    const double mean = sum / double(speeds.size());
    s.mean = mean;
    // With one speed, n - 1 would be zero below.
    if (speeds.size() < 2) return s;
    // Deviations from the mean, not the sum of squares: no cancellation when
    // every speed lies near 340 m/s.
    double squares = 0.0;
    for (const double v : speeds) squares += (v - mean) * (v - mean);
    const double deviation = std::sqrt(squares / double(speeds.size() - 1));
    s.standard_deviation = deviation;
    s.standard_uncertainty = deviation / std::sqrt(double(speeds.size()));
    return s;
}

std::optional<OriginFit> fit_through_origin(std::span<const SpeedMeasurement> rows) {
    if (rows.size() < 2) return std::nullopt;
    const auto [shortest, longest] = std::minmax_element(
        rows.begin(), rows.end(), [](const SpeedMeasurement& a, const SpeedMeasurement& b) {
            return a.distance_m < b.distance_m;
        });
    // Written as a negated "less than" so that a NaN distance is refused as well as equal ones.
    if (!(shortest->distance_m < longest->distance_m)) return std::nullopt;
    double sxy = 0.0, sxx = 0.0;
    for (const SpeedMeasurement& r : rows) {
        // One unusable row voids the whole fit; it is not skipped.
        if (!speed_of(r.distance_m, r.delay_s)) return std::nullopt;
        sxy += r.delay_s * r.distance_m;
        sxx += r.delay_s * r.delay_s;
    }
    OriginFit fit;
    fit.slope = sxy / sxx;
    double residuals = 0.0;
    for (const SpeedMeasurement& r : rows) {
        const double e = r.distance_m - fit.slope * r.delay_s;
        residuals += e * e;
    }
    // Only the slope is fitted, so n rows leave n - 1 degrees of freedom.
    fit.slope_uncertainty = std::sqrt(residuals / (double(rows.size() - 1) * sxx));
    return fit;
}

int uncertainty_decimals(double uncertainty, int minimum, int maximum) {
    if (!std::isfinite(uncertainty) || uncertainty <= 0.0) return minimum;
    // For 0.043 the logarithm is about -1.37, its floor -2, hence 3 decimals. For 19.3 the floor
    // is 1, which gives 0, raised to the minimum.
    const int decimals = 1 - static_cast<int>(std::floor(std::log10(uncertainty)));
    return std::clamp(decimals, minimum, maximum);
}

bool plausible_air_temperature(double celsius) {
    return std::isfinite(celsius) && celsius >= kMinimumAirTemperature &&
           celsius <= kMaximumAirTemperature;
}

// About 343.2 m/s at 20 °C. Below -273.15 the root is NaN.
double expected_speed_of_sound(double celsius) { return 331.3 * std::sqrt(1.0 + celsius / 273.15); }

double relative_gap_percent(double measured, double expected) {
    // Positive when the measured speed is too high: 350 against 340 gives about 2.9.
    return (measured - expected) / expected * 100.0;
}
