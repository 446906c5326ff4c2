#include "analysis/rader_padded.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/chirp_z.h"
#include "analysis/fft_engine.h"
#include "analysis/four_step.h"
#include "analysis/rader.h"
#include "analysis/unit_roots.h"

// The kernels of the padded convolutions, for lengths whose N = n - 1 is not
// smooth.
using namespace rader_detail;

std::int64_t RaderDft::padded_length(std::int64_t n) { return smooth_length_at_least(n - 2); }

// Re b and Im b by lag l in (-N/2, N/2), at l mod L; zero between.
void RaderDft::make_padded_kernels(const std::stop_token& stop) {
    constexpr std::int64_t kB = RealFourStep::kBlock;
    const RealFourStep& fs = *four_step_;
    const std::int64_t len = fs.size(), a = fs.columns(), p = fs.column_length(), m = half_;
    const Residues mod(n_);
    const UnitRoots roots(n_);
    const std::int64_t down = mod.pow(inverse_generator_, a);
    const std::int64_t wrap = mod.pow(generator_, len % (n_ - 1));  // lag l = i - L
    const double scale = 1.0 / static_cast<double>(len);
    for (FftwArray<fftw_complex>* kernel : {&kernel_, &imaginary_kernel_}) {
        const bool imaginary = kernel == &imaginary_kernel_;
        *kernel = fftw_array<fftw_complex>(static_cast<std::size_t>(fs.spectrum_size()));
        fs.forward_columns(
            [&](std::int64_t first, std::int64_t count, double* block) {
                std::int64_t c[kB];  // g^-i
                for (std::int64_t b = 0; b < count; ++b)
                    c[b] = mod.pow(inverse_generator_, first + b);
                for (std::int64_t j2 = 0; j2 < p; ++j2) {
                    for (std::int64_t b = 0; b < count; ++b) {
                        const std::int64_t i = first + b + a * j2;
                        double value = 0.0;
                        if (i < m || i > len - m) {
                            double re, im;
                            roots.at(i < m ? c[b] : mod.mul(c[b], wrap), re, im);
                            value = imaginary ? im : re;
                        }
                        block[b * p + j2] = value;
                        c[b] = mod.mul(c[b], down);
                    }
                }
            },
            kernel->get(), stop);
        fs.transform_rows(
            kernel->get(),
            [&](std::int64_t, std::int64_t count, fftw_complex* rows) {
                double* v = &rows[0][0];
                for (std::int64_t i = 0; i < 2 * count * a; ++i) v[i] *= scale;
            },
            false, stop);
    }
}

// The same kernels by FFTW's real transforms of length L on whole arrays.
void RaderDft::make_padded_kernels_in_memory(const std::stop_token& stop) {
    const std::int64_t len = padded_length(n_), m = half_;
    const auto spectrum_size = static_cast<std::size_t>(len / 2 + 1);
    kernel_ = fftw_array<fftw_complex>(spectrum_size);
    imaginary_kernel_ = fftw_array<fftw_complex>(spectrum_size);
    auto* h = reinterpret_cast<double*>(kernel_.get());
    {
        const auto lock = planner_lock();
        forward_ = fftw_plan_dft_r2c_1d(static_cast<int>(len), h, kernel_.get(), FFTW_ESTIMATE);
        backward_ = fftw_plan_dft_c2r_1d(static_cast<int>(len), kernel_.get(), h, FFTW_ESTIMATE);
    }
    if (!forward_ || !backward_) {
        retire_plan(forward_);
        retire_plan(backward_);
        throw std::runtime_error("FFTW plan");
    }
    const Residues mod(n_);
    const UnitRoots roots(n_);
    const double scale = 1.0 / static_cast<double>(len);
    for (FftwArray<fftw_complex>* kernel : {&kernel_, &imaginary_kernel_}) {
        const bool imaginary = kernel == &imaginary_kernel_;
        auto* v = reinterpret_cast<double*>(kernel->get());
        auto part = [&](std::int64_t e) {
            double re, im;
            roots.at(e, re, im);
            return imaginary ? im : re;
        };
        // Lag l = i at i, lag -d at L - d: b_l = w^(g^-l).
        PowerWalk(mod, inverse_generator_).run(m, stop, [&](std::int64_t i, std::int64_t e) {
            v[i] = part(e);
        });
        std::fill(v + m, v + len - m + 1, 0.0);
        PowerWalk(mod, generator_).run(m, stop, [&](std::int64_t d, std::int64_t e) {
            if (d > 0) v[len - d] = part(e);
        });
        fftw_execute_dft_r2c(forward_, v, kernel->get());
        for (std::size_t k = 0; k < spectrum_size; ++k) {
            (*kernel)[k][0] *= scale;
            (*kernel)[k][1] *= scale;
        }
    }
}

// Reals between the starts of two sequences' arrays: whole cache lines, so
// that each array is aligned as the plans were made.
std::int64_t RaderDft::batch_spacing(std::int64_t n) { return (padded_length(n) + 2 + 7) / 8 * 8; }
