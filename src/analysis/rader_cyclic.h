#pragma once
// Rader's cyclic convolution, when N = n - 1 is smooth: the outputs of its two
// paths, in memory and by blocks, for the outputs rader.cpp hands them. Their
// kernels and memory are in rader_cyclic.cpp.
#include <cstdint>

#include "analysis/four_step.h"
#include "analysis/rader.h"
#include "analysis/rader_residues.h"

// An array of N reals: the permuted samples, one real transform of N, the
// product by the kernel, the inverse, the outputs in the permuted order.
template <class F>
double RaderDft::cyclic_in_memory(const double* x, std::int64_t stride, const std::stop_token& stop,
                                  F& f) const {
    using namespace rader_detail;
    const Residues mod(n_);
    double* r = workspace().reals.get(static_cast<std::size_t>(2 * half_ + 2));
    PowerWalk(mod, generator_).run(2 * half_, stop, [&](std::int64_t p, std::int64_t j) {
        r[p] = x[j * stride];
    });
    auto* spectrum = reinterpret_cast<fftw_complex*>(r);
    fftw_execute_dft_r2c(forward_, r, spectrum);
    throw_if_stopped(stop);
    const double x0 = x[0];
    const double sum = x0 + spectrum[0][0];
    const fftw_complex* k = kernel_.get();
    for (std::int64_t i = 0; i <= half_; ++i) {
        const double re = spectrum[i][0] * k[i][0] - spectrum[i][1] * k[i][1];
        const double im = spectrum[i][0] * k[i][1] + spectrum[i][1] * k[i][0];
        spectrum[i][0] = re;
        spectrum[i][1] = im;
    }
    fftw_execute_dft_c2r(backward_, spectrum, r);
    throw_if_stopped(stop);
    PowerWalk(mod, inverse_generator_).run(half_, stop, [&](std::int64_t q, std::int64_t e) {
        f(e, r[q] + r[q + half_], r[q] - r[q + half_]);
    });
    return sum;
}

// The same through a four-step transform whose column blocks read the
// permuted samples and write the outputs: no array of N reals.
template <class F>
double RaderDft::cyclic_by_blocks(const double* x, std::int64_t stride, const std::stop_token& stop,
                                  F& f) const {
    using namespace rader_detail;
    const RealFourStep& fs = *four_step_;
    const std::int64_t a = fs.columns(), p = fs.column_length(), half_p = p / 2;
    const Residues mod(n_);
    fftw_complex* spectrum = workspace().inner.get(static_cast<std::size_t>(fs.spectrum_size()));

    // a_q = x_(g^q), q = first + b + a j2: one chain per column.
    const std::int64_t up = mod.pow(generator_, a), g = generator_;
    fs.forward_columns(
        [&mod, x, stride, up, g, p](std::int64_t first, std::int64_t count, double* block) {
            ColumnChains e(mod, g, up, first, count, true);
            for (std::int64_t j2 = 0; j2 < p; ++j2, e.next()) {
                for (std::int64_t b = 0; b < count; ++b) {
                    __builtin_prefetch(x + e.later(b) * stride);
                    block[b * p + j2] = x[e.now(b) * stride];
                }
            }
        },
        spectrum, stop);

    double sum = x[0];
    const fftw_complex* kernel = kernel_.get();
    fs.transform_rows(
        spectrum,
        [&](std::int64_t first, std::int64_t count, fftw_complex* rows) {
            if (first == 0) sum += rows[0][0];  // the sum of a: X_0 - x_0
            const fftw_complex* k = kernel + first * a;
            for (std::int64_t i = 0; i < count * a; ++i) {
                const double re = rows[i][0] * k[i][0] - rows[i][1] * k[i][1];
                const double im = rows[i][0] * k[i][1] + rows[i][1] * k[i][0];
                rows[i][0] = re;
                rows[i][1] = im;
            }
        },
        true, stop);

    // r_q and r_(q + N/2) lie in the same column, half a column apart.
    const std::int64_t down = mod.pow(inverse_generator_, a), h = inverse_generator_;
    fs.backward_columns(
        spectrum,
        [&mod, &f, down, h, p, half_p](std::int64_t first, std::int64_t count, double* block) {
            ColumnChains e(mod, h, down, first, count);
            if constexpr (requires { f.put(0, 0.0); }) {
                // The magnitudes by column first, in place of r_q (see
                // padded_by_blocks).
                for (std::int64_t b = 0; b < count; ++b)
                    for (std::int64_t j2 = 0; j2 < half_p; ++j2) {
                        const double lo = block[b * p + j2], hi = block[b * p + j2 + half_p];
                        block[b * p + j2] = f.magnitude(lo + hi, lo - hi);
                    }
                for (std::int64_t j2 = 0; j2 < half_p; ++j2, e.next())
                    for (std::int64_t b = 0; b < count; ++b) f.put(e.now(b), block[b * p + j2]);
                return;
            }
            for (std::int64_t j2 = 0; j2 < half_p; ++j2, e.next()) {
                for (std::int64_t b = 0; b < count; ++b) {
                    const double lo = block[b * p + j2], hi = block[b * p + j2 + half_p];
                    f(e.now(b), lo + hi, lo - hi);
                }
            }
        },
        stop);
    return sum;
}
