#pragma once
// Conditioning of a one-channel signal before it is drawn: scaled to a peak
// magnitude of 1, then its mean taken off when that mean exceeds 0.001.
#include <cstdint>
#include <vector>

struct ConditioningResult {
    double peak = 0.0;            // largest magnitude before scaling
    double mean = 0.0;            // mean after scaling
    bool mean_removed = false;    // |mean| > 0.001
    double vertical_range = 1.1;  // the view is -range .. +range; never 0
    double duration = 0.0;        // seconds: samples / samplerate (0 if samplerate <= 0)
};

// Conditions `samples` in place:
//  1. peak := max |x|; if peak > 0, every sample is divided by peak;
//  2. mean := arithmetic mean; if |mean| > 0.001 it is subtracted;
//  3. range := 1.1 * max |x| rounded to one decimal place, 1.1 when that is 0
//     (silence, a constant, or no sample at all).
ConditioningResult condition_signal(std::vector<double>& samples, int samplerate);

// 1.1 * largest_magnitude rounded to one decimal, or 1.1 when that gives 0.
double vertical_range_for(double largest_magnitude);
