#pragma once
// The trigger of the live oscilloscope: where a frame starts so that a
// periodic sound stands still. A frame starts at a rising crossing of a level
// (by default the mean of the recent samples), with hysteresis: the signal
// must first have gone below level - hysteresis, so that the noise riding on
// a slow edge can't fire it twice. The crossing is placed between samples by
// a straight line fitted to the edge, then by the line through the recent
// crossings when they come at regular intervals, so that the frames of a
// noisy tone start at the same phase to a fraction of a sample.
#include <cstdint>
#include <optional>
#include <vector>

struct TriggerSettings {
    bool enabled = true;          // false: the view runs free
    std::optional<double> level;  // nothing: automatic, the mean of the recent samples
};

// The hysteresis, as a fraction of the half peak-to-peak of the recent samples.
inline constexpr double kHysteresisFraction = 0.25;
// Below this half peak-to-peak (about -50 dB below full scale) the automatic
// level fires nothing: the quiet hiss of an idle microphone is no signal.
inline constexpr double kTriggerMinimumHalfRange = 0.00316;

struct TriggerResult {
    // Where the frame starts, in samples from x (fractional); nothing when no
    // crossing was found (the view then runs free).
    std::optional<double> position;
    double level = 0.0;       // the level that was used
    double hysteresis = 0.0;  // and its hysteresis
};

class Trigger {
public:
    // The latest rising crossing at or after `from` and before `to` in
    // x[0 .. to); the samples before `from` serve to arm it and, with those
    // after, to set the automatic level and the hysteresis. Samples up to
    // `available` (at least `to`) may be read to place a crossing near `to`
    // between samples. Reuses its own arrays from call to call.
    TriggerResult find(const float* x, std::int64_t from, std::int64_t to,
                       const TriggerSettings& settings, std::int64_t available = 0);

private:
    std::vector<std::int64_t> crossings_;
    std::vector<double> times_;
};

// Where a rising edge that first reaches `level` at sample c (x[c-1] < level
// <= x[c]) crosses it, between samples: a straight line fitted to the samples
// of the edge, within [lo, hi). `half_range` is the signal's half
// peak-to-peak, which tells how wide the edge is.
double refine_crossing(const float* x, std::int64_t c, double level, double half_range,
                       std::int64_t lo, std::int64_t hi);
