#pragma once
// Magnitude spectrum of a run of samples, scaled so that its largest value is 1.
// Which method transforms which length, and why: the table in dft_lengths.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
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
    too_large,        // needs more memory than the machine has available: not started
    cancelled,        // its stop was requested: left off between two blocks of work
    failed,           // an allocation failed anyway, or a transform too long
};

// Spectrum of `samples` (n = samples.size()) at `samplerate` Hz: the real-input
// DFT of exactly n points, no window, no padding. Unless ok, `out` is left
// empty and `error` (if given) says why. Reuses out.magnitudes' storage.
// Nothing is allocated when spectrum_memory_need(n) does not fit in the
// available memory with its margin, less what the process has promised to
// other work (MemoryPromise), in which it is promised meanwhile. `stop` is
// looked at between blocks of work, each a small part of the whole.
// Thread-safe.
SpectrumStatus compute_spectrum(std::span<const double> samples, double samplerate, Spectrum& out,
                                std::string* error = nullptr, std::stop_token stop = {});
Spectrum compute_spectrum(std::span<const double> samples, double samplerate);

// Bytes that a spectrum of n samples takes at its peak besides the samples:
// the magnitudes, and the tables and arrays of the transform that n calls for.
std::uint64_t spectrum_memory_need(std::int64_t n);

// Where compute_spectrum asks for the available memory; an empty function
// puts back the system's (available_memory_bytes). For tests: a small machine.
using AvailableMemoryQuery = std::function<std::optional<std::uint64_t>()>;
void set_spectrum_memory_query(AvailableMemoryQuery query);

// f_k for every k of `s` (for tables and files; plots use frequency_step).
std::vector<double> spectrum_frequencies(const Spectrum& s);
