#pragma once
// The spectrum of the live view: the latest samples, a power of two of them
// lasting from half a second to a second (a resolution of 1 to 2 Hz), under a
// Hann window, scaled so that its largest value is 1, with the frequency of
// its highest peak. Made on one thread at a time; its plan and arrays are
// taken once, so a refresh allocates nothing but what it hands back.
#include <fftw3.h>

#include <cstdint>
#include <vector>

struct LiveSpectrumResult {
    std::vector<float> magnitudes;  // bins 0 .. n/2, largest 1 (all 0 for silence)
    double bin_hz = 0.0;            // rate / n
    double peak_hz = 0.0;           // 0 when there is no peak (silence)
};

class LiveSpectrum {
public:
    // The window's name as the program shows it.
    static constexpr const char* kWindowName = "Hann";
    // The power of two of samples that lasts at least half a second at `rate`.
    static std::int64_t length_for(int rate);

    // Plans the transform of `length` samples (under FFTW's planner lock).
    LiveSpectrum(std::int64_t length, int rate);
    ~LiveSpectrum();
    LiveSpectrum(const LiveSpectrum&) = delete;
    LiveSpectrum& operator=(const LiveSpectrum&) = delete;

    std::int64_t length() const { return n_; }
    int rate() const { return rate_; }
    // The spectrum of samples[0 .. length()), their mean taken off first.
    void compute(const float* samples, LiveSpectrumResult& out);

private:
    std::int64_t n_;
    int rate_;
    std::vector<double> window_;
    double* in_ = nullptr;
    fftw_complex* out_ = nullptr;
    fftw_plan plan_ = nullptr;
};

// The frequency of the highest bin of `magnitudes` past the first (the
// constant part), placed between bins by a parabola through the logarithms
// of it and its neighbours (exact for a Gaussian peak, within a few
// hundredths of a bin for a Hann window's). 0 when every bin is 0.
double peak_frequency(const std::vector<float>& magnitudes, double bin_hz);
