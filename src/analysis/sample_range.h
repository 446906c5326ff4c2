#pragma once
// Time <-> sample conversions and the sample ranges that the visible part of
// the waveform covers. Times are seconds, sample indices int64_t.
#include <cstdint>

// Index of the sample at time t: t * samplerate truncated toward zero,
// saturated to the int64_t range (NaN gives 0).
std::int64_t sample_index_at(double t, double samplerate);

// Time of sample i: i / samplerate.
double time_of_sample(std::int64_t i, double samplerate);

// Samples first .. end - 1; empty when first >= end.
struct SampleRange {
    std::int64_t first = 0;
    std::int64_t end = 0;

    std::int64_t count() const { return end > first ? end - first : 0; }
    bool empty() const { return end <= first; }
    bool operator==(const SampleRange&) const = default;
};

// Samples played, saved as WAV or exported as CSV for the view [t0, t1] of a
// signal of n samples (the one rule of what is visible there):
// first = trunc(t0 * fs), end = trunc(t1 * fs), both held within [0, n].
SampleRange playback_sample_range(double t0, double t1, std::int64_t n, double samplerate);

// Samples j whose time j / fs lies in [a, b], both ends included, within
// [0, n): one run of consecutive samples, possibly empty or of one sample.
SampleRange visible_sample_run(double a, double b, std::int64_t n, double samplerate);
