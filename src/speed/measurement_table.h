#pragma once
// The table of speed-of-sound measurements that a class fills during a
// practical: rows of (d, Δt) in the order added, and what they give. No
// widget.
#include <cstddef>
#include <optional>
#include <vector>

#include "speed/speed_statistics.h"

// The delay between the edges of a span of the speed graph, in seconds,
// rounded to six decimals as its Δt label shows it. `units_per_second` is the
// rate the positions count in.
double span_delay_seconds(double min, double max, double units_per_second);

class MeasurementTable {
public:
    // Adds a row at the end; false, and nothing added, when the row gives no
    // speed (a distance or delay that is not above zero).
    bool add(double distance_m, double delay_s);
    // Removes the row at `index`; does nothing when there is none.
    void remove(std::size_t index);

    const std::vector<SpeedMeasurement>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    std::size_t size() const { return rows_.size(); }
    // v = d / Δt of each row, in order.
    std::vector<double> speeds() const;
    SpeedSummary summary() const;
    std::optional<OriginFit> fit() const;

private:
    std::vector<SpeedMeasurement> rows_;
};
