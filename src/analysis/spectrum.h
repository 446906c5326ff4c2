#pragma once
// Magnitude spectrum of a run of samples, scaled so that its largest value is 1.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Spectrum {
    // |X_k| / max |X|, k = 0 .. n/2. When every |X_k| is 0 (all samples zero)
    // each value is NaN (0/0) and all_zero is true: a plot draws no point.
    std::vector<double> magnitudes;
    double frequency_step = 0.0;  // f_k = k * frequency_step = k * fs / n
    std::int64_t size = 0;        // n, the number of samples transformed
    std::int64_t peak_bin = -1;   // first k of the largest magnitude; -1 if none
    bool all_zero = false;

    // No spectrum: fewer than two samples, or the computation failed.
    bool empty() const { return magnitudes.empty(); }
    double frequency(std::int64_t k) const { return static_cast<double>(k) * frequency_step; }
    // Frequency of the largest magnitude; NaN when empty or all zero.
    double peak_frequency() const;
};

enum class SpectrumStatus {
    ok,
    too_few_samples,  // fewer than two: no spectrum
    failed,           // not enough memory, or a transform too long
};

// Spectrum of `samples` (n = samples.size()) at `samplerate` Hz: the real-input
// DFT of exactly n points, no window, no padding. Unless ok, `out` is left
// empty and `error` (if given) says why. Reuses out.magnitudes' storage.
// Thread-safe.
SpectrumStatus compute_spectrum(std::span<const double> samples, double samplerate, Spectrum& out,
                                std::string* error = nullptr);
Spectrum compute_spectrum(std::span<const double> samples, double samplerate);

// f_k for every k of `s` (for tables and files; plots use frequency_step).
std::vector<double> spectrum_frequencies(const Spectrum& s);
