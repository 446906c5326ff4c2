/*
 * Turns a run of samples into scaled magnitudes and a peak frequency. The constructor fills the
 * window and plans over in_ and out_; each compute overwrites both, so one object must not compute
 * on two threads at once. Peak picking is a free function that needs just the magnitudes and the
 * bin width.
 */
#include "analysis/live_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "analysis/fftw_support.h"

std::int64_t LiveSpectrum::length_for(int rate) {
    // The doubling stops at the first power not below half the rate: 48000 Hz gives 24000, so
    // 32768 samples, about 0.68 s.
    std::int64_t n = 2;
    while (n < rate / 2) n *= 2;
    return n;
}

LiveSpectrum::LiveSpectrum(std::int64_t length, int rate) : n_(length), rate_(rate) {
    if (n_ < 2 || rate_ <= 0) throw std::invalid_argument("live spectrum length or rate");
    window_.resize(static_cast<std::size_t>(n_));
    for (std::int64_t i = 0; i < n_; ++i)
        window_[static_cast<std::size_t>(i)] =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n_));
    in_ = static_cast<double*>(fftw_bytes(static_cast<std::size_t>(n_) * sizeof(double)));
    out_ = static_cast<fftw_complex*>(
        fftw_bytes(static_cast<std::size_t>(n_ / 2 + 1) * sizeof(fftw_complex)));
    auto lock = planner_lock();
    plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n_), in_, out_, FFTW_ESTIMATE);
}

LiveSpectrum::~LiveSpectrum() {
    if (plan_) retire_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
}

void LiveSpectrum::compute(const float* samples, LiveSpectrumResult& out) {
    double mean = 0;
    // A Hann window spreads a constant into bin 1, where the peak search starts, so the mean goes
    // before windowing.
    for (std::int64_t i = 0; i < n_; ++i) mean += samples[i];
    mean /= double(n_);
    for (std::int64_t i = 0; i < n_; ++i)
        in_[i] = (double(samples[i]) - mean) * window_[static_cast<std::size_t>(i)];
    fftw_execute(plan_);
    const std::size_t bins = static_cast<std::size_t>(n_ / 2 + 1);
    out.magnitudes.resize(bins);
    double largest = 0;
    for (std::size_t k = 0; k < bins; ++k) {
        const double m = std::hypot(out_[k][0], out_[k][1]);
        out.magnitudes[k] = float(m);
        largest = std::max(largest, m);
    }
    // Silence leaves largest at 0, and dividing by it would fill the bins with NaN.
    if (largest > 0)
        for (float& m : out.magnitudes) m = float(m / largest);
    out.bin_hz = double(rate_) / double(n_);
    out.peak_hz = peak_frequency(out.magnitudes, out.bin_hz);
}

double peak_frequency(const std::vector<float>& m, double bin_hz) {
    if (m.size() < 3) return 0.0;
    std::size_t best = 1;
    for (std::size_t k = 2; k < m.size(); ++k)
        if (m[k] > m[best]) best = k;
    if (!(m[best] > 0)) return 0.0;
    double offset = 0;
    if (best + 1 < m.size() && m[best - 1] > 0 && m[best + 1] > 0) {
        const double a = std::log(m[best - 1]), b = std::log(m[best]), c = std::log(m[best + 1]);
        const double d = a - 2 * b + c;
        // Bin 0 is no candidate and may exceed bin 1, so the three points need not curve
        // downwards; the bin's centre then stands. Magnitudes 0.5, 1, 0.25 give an offset of -1/6,
        // towards the larger neighbour.
        if (d < 0) offset = std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
    }
    return (double(best) + offset) * bin_hz;
}
