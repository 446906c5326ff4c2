#pragma once
// The arithmetic of a series of speed-of-sound measurements, as a class works
// it out by hand: v = d / Δt for each row, the mean, the standard deviation,
// the standard uncertainty of the mean (type A), the line through the origin
// fitted to d = f(Δt), and the speed expected at the air's temperature. No
// widget, no device.
#include <optional>
#include <span>

// One row of the table: the distance between the microphones and the delay
// read between the two arrivals.
struct SpeedMeasurement {
    double distance_m = 0.0;
    double delay_s = 0.0;
};

// v = d / Δt in m/s; nothing when either is not a finite number above zero
// (a zero or negative delay gives no speed).
std::optional<double> speed_of(double distance_m, double delay_s);

// Mean, standard deviation and standard uncertainty of a series of speeds.
struct SpeedSummary {
    int count = 0;
    std::optional<double> mean;                  // from one value on
    std::optional<double> standard_deviation;    // s with n - 1, from two values on
    std::optional<double> standard_uncertainty;  // u = s / √n, from two values on
};
SpeedSummary summarise_speeds(std::span<const double> speeds);

// The least-squares line through the origin d = v × Δt: its slope is the
// speed. v = Σ Δt·d / Σ Δt², and its standard uncertainty
// u(v) = √( Σ (d − v Δt)² / ((n − 1) Σ Δt²) ).
struct OriginFit {
    double slope = 0.0;
    double slope_uncertainty = 0.0;
};
// Needs at least two rows at two different distances (at one distance the
// line would only restate the mean) and delays above zero; nothing otherwise.
std::optional<OriginFit> fit_through_origin(std::span<const SpeedMeasurement> rows);

// How many decimals write `uncertainty` with two significant digits, no fewer
// than `minimum` and no more than `maximum` (0.043 → 3, 0.96 → 2, 19.3 → 1 with
// the minimum of 1). The value it goes with is written with as many.
int uncertainty_decimals(double uncertainty, int minimum = 1, int maximum = 6);

// The air temperatures taken as plausible in a classroom, in °C, both ends
// included.
inline constexpr double kMinimumAirTemperature = -20.0;
inline constexpr double kMaximumAirTemperature = 50.0;
bool plausible_air_temperature(double celsius);

// The speed of sound in dry air at `celsius`: 331.3 × √(1 + θ / 273.15) m/s.
double expected_speed_of_sound(double celsius);

// (measured − expected) / expected, in percent.
double relative_gap_percent(double measured, double expected);
