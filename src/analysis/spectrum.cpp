#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "analysis/fft_engine.h"
#include "analysis/magnitude_passes.h"

double Spectrum::peak_frequency() const {
    if (empty() || all_zero || peak_bin < 0) return std::numeric_limits<double>::quiet_NaN();
    return frequency(peak_bin);
}

SpectrumStatus compute_spectrum(std::span<const double> samples, double samplerate, Spectrum& out,
                                std::string* error) {
    const auto n = static_cast<std::int64_t>(samples.size());
    out.size = n;
    out.frequency_step = n > 0 ? samplerate / static_cast<double>(n) : 0.0;
    out.peak_bin = -1;
    out.all_zero = false;
    auto fail = [&](SpectrumStatus status, const char* why) {
        out.magnitudes.clear();
        if (error) *error = why;
        return status;
    };
    if (n < 2) return fail(SpectrumStatus::too_few_samples, "fewer than two samples");
    try {
        out.magnitudes.resize(static_cast<std::size_t>(n / 2 + 1));
        const std::int64_t peak = real_dft_magnitudes(samples, out.magnitudes);
        const double largest = out.magnitudes[static_cast<std::size_t>(peak)];
        if (largest > 0.0) {
            // The inverse stands for a division; the peak is set to exactly 1.
            scale_at_most_one(out.magnitudes.data(),
                              static_cast<std::int64_t>(out.magnitudes.size()), 1.0 / largest);
            out.magnitudes[static_cast<std::size_t>(peak)] = 1.0;
            out.peak_bin = peak;
        } else {
            std::fill(out.magnitudes.begin(), out.magnitudes.end(),
                      std::numeric_limits<double>::quiet_NaN());  // 0/0
            out.all_zero = true;
        }
    } catch (const std::bad_alloc&) {
        return fail(SpectrumStatus::failed, "not enough memory");
    } catch (const std::exception& e) {
        return fail(SpectrumStatus::failed, e.what());
    }
    if (error) error->clear();
    return SpectrumStatus::ok;
}

Spectrum compute_spectrum(std::span<const double> samples, double samplerate) {
    Spectrum s;
    compute_spectrum(samples, samplerate, s);
    return s;
}

std::vector<double> spectrum_frequencies(const Spectrum& s) {
    std::vector<double> f(s.magnitudes.size());
    for (std::size_t k = 0; k < f.size(); ++k) f[k] = s.frequency(static_cast<std::int64_t>(k));
    return f;
}
