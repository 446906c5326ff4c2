#include "analysis/trigger.h"

#include <algorithm>
#include <cmath>

namespace {

// The most crossings, and the longest time in samples before the newest,
// that the line through the recent crossings takes.
constexpr std::size_t kRegressionCrossings = 8;
// Half-width of the edge fit at most, in samples.
constexpr std::int64_t kMaxEdgeHalfWidth = 256;
// The part of the signal's half peak-to-peak around the level that counts
// as the edge.
constexpr double kEdgeBand = 0.6;

double smoothed(const float* x, std::int64_t i, std::int64_t lo, std::int64_t hi) {
    double sum = 0;
    int n = 0;
    for (std::int64_t k = std::max(lo, i - 2); k <= std::min(hi - 1, i + 2); ++k, ++n) sum += x[k];
    return n > 0 ? sum / n : 0.0;
}

// Least-squares line through x[i0 .. i1] about t0; where it reaches `level`,
// or nothing when it doesn't rise.
std::optional<double> line_crossing(const float* x, std::int64_t i0, std::int64_t i1, double t0,
                                    double level) {
    double st = 0, sx = 0, stt = 0, stx = 0;
    const double n = double(i1 - i0 + 1);
    if (n < 2) return std::nullopt;
    for (std::int64_t i = i0; i <= i1; ++i) {
        const double t = double(i) - t0;
        st += t;
        sx += x[i];
        stt += t * t;
        stx += t * x[i];
    }
    const double det = n * stt - st * st;
    if (!(det > 0)) return std::nullopt;
    const double slope = (n * stx - st * sx) / det;
    const double intercept = (sx - slope * st) / n;
    if (!(slope > 0)) return std::nullopt;
    return t0 + (level - intercept) / slope;
}

}  // namespace

double refine_crossing(const float* x, std::int64_t c, double level, double half_range,
                       std::int64_t lo, std::int64_t hi) {
    // Between the two samples first: what is left if the edge can't be fitted.
    double t = double(c);
    if (c - 1 >= lo) {
        const double a = x[c - 1], b = x[c];
        if (b > a) t = double(c - 1) + std::clamp((level - a) / (b - a), 0.0, 1.0);
    }
    // The edge: where the smoothed signal stays within a band about the
    // level, on both sides of the crossing.
    const double band = kEdgeBand * half_range;
    std::int64_t back = c - 1;
    while (back > lo && c - back < kMaxEdgeHalfWidth && smoothed(x, back - 1, lo, hi) > level - band)
        --back;
    std::int64_t forward = c;
    while (forward + 1 < hi && forward - c < kMaxEdgeHalfWidth &&
           smoothed(x, forward + 1, lo, hi) < level + band)
        ++forward;
    const std::int64_t half = std::max<std::int64_t>(1, std::min(c - back, forward - c + 1));
    // A window centred on the estimate, twice: a line fitted on an edge that
    // bends (a sine) then crosses where the edge does.
    for (int pass = 0; pass < 2; ++pass) {
        const auto centre = static_cast<std::int64_t>(std::lround(t));
        const std::int64_t i0 = std::max(lo, centre - half), i1 = std::min(hi - 1, centre + half);
        const auto fitted = line_crossing(x, i0, i1, double(centre), level);
        if (!fitted || std::abs(*fitted - t) > double(half)) break;
        t = *fitted;
    }
    return t;
}

TriggerResult Trigger::find(const float* x, std::int64_t from, std::int64_t to,
                            const TriggerSettings& settings, std::int64_t available) {
    TriggerResult r;
    if (to <= 1 || from >= to) return r;
    available = std::max(available, to);
    from = std::max<std::int64_t>(from, 1);
    double sum = 0, lowest = x[0], highest = x[0];
    std::int64_t counted = 0;
    for (std::int64_t i = 0; i < to; ++i) {
        const float v = x[i];
        if (v != v) continue;
        sum += v;
        lowest = std::min<double>(lowest, v);
        highest = std::max<double>(highest, v);
        ++counted;
    }
    if (counted == 0) return r;
    const double half_range = (highest - lowest) / 2;
    r.level = settings.level ? *settings.level : sum / double(counted);
    r.hysteresis = std::max(kHysteresisFraction * half_range, 1e-6);
    if (!settings.enabled) return r;
    if (!settings.level && half_range < kTriggerMinimumHalfRange) return r;

    // Armed below level - hysteresis, fired at the first sample at or above
    // the level after that.
    crossings_.clear();
    bool armed = false;
    const double arm = r.level - r.hysteresis;
    std::int64_t first_any = -1, last_any = -1;
    for (std::int64_t i = 0; i < to; ++i) {
        const float v = x[i];
        if (v <= arm) {
            armed = true;
        } else if (armed && v >= r.level) {
            armed = false;
            if (first_any < 0) first_any = i;
            last_any = i;
            if (i >= from) crossings_.push_back(i);
        }
    }
    if (crossings_.empty()) return r;
    // The automatic level again, over whole periods (from a crossing to
    // another): the mean of a tone over a part of a period more would move
    // the crossings of a low note by samples from frame to frame.
    if (!settings.level && last_any > first_any) {
        double whole = 0;
        for (std::int64_t i = first_any; i < last_any; ++i) whole += x[i];
        r.level = whole / double(last_any - first_any);
    }

    // The newest few, each between samples.
    const std::size_t k = std::min(crossings_.size(), kRegressionCrossings);
    times_.clear();
    for (std::size_t j = crossings_.size() - k; j < crossings_.size(); ++j)
        times_.push_back(refine_crossing(x, crossings_[j], r.level, half_range, 0, available));
    double newest = times_.back();
    // At regular intervals (a periodic sound), the line through them places
    // the newest better than its own edge does.
    if (k >= 4) {
        double sj = 0, st = 0, sjj = 0, sjt = 0;
        for (std::size_t j = 0; j < k; ++j) {
            sj += double(j);
            st += times_[j];
            sjj += double(j) * j;
            sjt += double(j) * times_[j];
        }
        const double n = double(k);
        const double det = n * sjj - sj * sj;
        const double period = (n * sjt - sj * st) / det;
        const double start = (st - period * sj) / n;
        double residual = 0;
        for (std::size_t j = 0; j < k; ++j) {
            const double e = times_[j] - (start + period * double(j));
            residual += e * e;
        }
        residual = std::sqrt(residual / n);
        const double on_line = start + period * double(k - 1);
        // Regular: the crossings stray from the line by a small part of the
        // period (a wave that crosses twice a period alternates, and strays
        // by a large part).
        if (period > 0 && residual < 0.05 * period && std::abs(on_line - newest) < 4 * residual + 1)
            newest = on_line;
    }
    r.position = newest;
    return r;
}
