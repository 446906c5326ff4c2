/*
 * Holds the rows and works out speeds, summary and fit afresh at each call, so adding or removing
 * a row leaves no stale figure behind.
 */
#include "speed/measurement_table.h"

#include <cmath>

double span_delay_seconds(double min, double max, double units_per_second) {
    const double seconds = std::abs(max - min) / units_per_second;
    return std::round(seconds * 1e6) / 1e6;
}

bool MeasurementTable::add(double distance_m, double delay_s) {
    if (!speed_of(distance_m, delay_s)) return false;
    rows_.push_back({distance_m, delay_s});
    return true;
}

void MeasurementTable::remove(std::size_t index) {
    if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<double> MeasurementTable::speeds() const {
    std::vector<double> v;
    v.reserve(rows_.size());
    // The dereference is sound because add() is the only way in and keeps just the rows for which
    // speed_of() gives a value.
    for (const SpeedMeasurement& r : rows_) v.push_back(*speed_of(r.distance_m, r.delay_s));
    return v;
}

SpeedSummary MeasurementTable::summary() const {
    const std::vector<double> v = speeds();
    return summarise_speeds(v);
}

std::optional<OriginFit> MeasurementTable::fit() const { return fit_through_origin(rows_); }
