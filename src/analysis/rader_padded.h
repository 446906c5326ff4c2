#pragma once
// Rader's padded convolutions, when N = n - 1 is not smooth: the outputs of
// their two paths, in memory and by blocks, for the outputs rader.cpp hands
// them. Their kernels and memory are in rader_padded.cpp.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "analysis/four_step.h"
#include "analysis/rader.h"
#include "analysis/rader_residues.h"
#include "platform/parallel.h"

namespace rader_detail {

// The rows of the column layout of the padded path's two arrays of N/2
// values (see padded_by_blocks): the j2 of any i = j1 + a j2 < N/2.
inline std::int64_t column_rows(std::int64_t half, std::int64_t a) { return (half + a - 1) / a; }

}  // namespace rader_detail

// The padded convolutions by FFTW's plans of L on whole arrays, of `count`
// sequences at once. With several parts, f is called from as many threads at
// once, for different e.
template <class F>
void RaderDft::padded_in_memory(const double* x, std::int64_t stride, std::int64_t count,
                                double* sums, int parts, const std::stop_token& stop, F& f) const {
    using namespace rader_detail;
    const std::int64_t len = padded_length(n_), m = half_, n = n_;
    const std::int64_t spacing = batch_spacing(n_);
    const Residues mod(n_);
    // For each sequence s, v + 2 s spacing: a_i + a_(i+N/2), then Re c;
    // v + (2 s + 1) spacing: a_i - a_(i+N/2), then Im c; each convolved in place.
    double* v = workspace().reals.get(static_cast<std::size_t>(2 * count * spacing));
    auto convolve = [&](double* u, const FftwArray<fftw_complex>& kernel) {
        auto* spectrum = reinterpret_cast<fftw_complex*>(u);
        std::fill(u + m, u + len, 0.0);
        fftw_execute_dft_r2c(forward_, u, spectrum);
        const fftw_complex* k = kernel.get();
        for (std::int64_t i = 0; i <= len / 2; ++i) {
            const double re = spectrum[i][0] * k[i][0] - spectrum[i][1] * k[i][1];
            const double im = spectrum[i][0] * k[i][1] + spectrum[i][1] * k[i][0];
            spectrum[i][0] = re;
            spectrum[i][1] = im;
        }
        fftw_execute_dft_c2r(backward_, spectrum, u);
        throw_if_stopped(stop);
    };
    // Each part a run of i (or q) of its own.
    auto first_of = [m, parts](int part) { return part_start(m, part, parts); };

    // a_i + a_(i+N/2) = x_(g^i) + x_(-g^i), and their difference; the
    // samples of the sequences side by side come in together.
    double partial[kMaxBatch * kMaxParallelParts] = {};
    run_in_parts(parts, [&](int part) {
        double sum[kMaxBatch] = {};  // the part's own, not a line shared with the other
        PowerWalk(mod, generator_, first_of(part))
            .run(
                first_of(part + 1) - first_of(part), stop,
                [&](std::int64_t i, std::int64_t j) {
                    const double* lo = x + j * stride;
                    const double* hi = x + (n - j) * stride;
                    for (std::int64_t s = 0; s < count; ++s) {
                        const double plus = lo[s] + hi[s];
                        v[2 * s * spacing + i] = plus;
                        v[(2 * s + 1) * spacing + i] = lo[s] - hi[s];
                        sum[s] += plus;
                    }
                },
                [x, stride, n](std::int64_t j) {
                    __builtin_prefetch(x + j * stride);
                    __builtin_prefetch(x + (n - j) * stride);
                });
        std::copy_n(sum, count, partial + part * kMaxBatch);
    });
    for (std::int64_t s = 0; s < count; ++s) {
        sums[s] = x[s];  // the sum of a: X_0 - x_0
        for (int part = 0; part < parts; ++part) sums[s] += partial[part * kMaxBatch + s];
    }

    // The 2 count convolutions, taken in turn by whichever part is free.
    std::atomic<std::int64_t> next{0};
    run_in_parts(parts, [&](int) {
        for (std::int64_t j; (j = next.fetch_add(1)) < 2 * count;)
            convolve(v + j * spacing, j % 2 == 0 ? kernel_ : imaginary_kernel_);
    });

    // The outputs are written where they fall, without fetching their places
    // first: a write waits on nothing, and the fetches cost more than they saved.
    run_in_parts(parts, [&](int part) {
        PowerWalk(mod, inverse_generator_, first_of(part))
            .run(first_of(part + 1) - first_of(part), stop, [&](std::int64_t q, std::int64_t e) {
                for (std::int64_t s = 0; s < count; ++s)
                    f(e, s, v[2 * s * spacing + q], v[(2 * s + 1) * spacing + q]);
            });
    });
}

// The same by four-step transforms of L, one sequence, whose column blocks
// read the permuted samples and write the outputs.
template <class F>
double RaderDft::padded_by_blocks(const double* x, std::int64_t stride, const std::stop_token& stop,
                                  F& f) const {
    using namespace rader_detail;
    const RealFourStep& fs = *four_step_;
    const std::int64_t a = fs.columns(), p = fs.column_length(), m = half_;
    const Residues mod(n_);
    fftw_complex* spectrum = workspace().inner.get(static_cast<std::size_t>(fs.spectrum_size()));
    const auto e = static_cast<std::int64_t>(lag_fix_re_.size());
    // d and Re c are kept by column, as the blocks take and give them: index
    // i = j1 + a j2 < N/2 at j1 rows + j2, rows = the j2 that hold any i.
    const std::int64_t rows = column_rows(m, a);
    auto at = [a, rows](std::int64_t i) { return i % a * rows + i / a; };
    double* d = workspace().reals.get(static_cast<std::size_t>(2 * a * rows + 3 * e));
    double* re_c = d + a * rows;
    double* fix = re_c + a * rows;  // e for Re c, e for Im c, the last e of d
    auto multiply_by = [&](const FftwArray<fftw_complex>& kernel) {
        return [&](std::int64_t first, std::int64_t count, fftw_complex* rows) {
            const fftw_complex* k = kernel.get() + first * a;
            for (std::int64_t i = 0; i < count * a; ++i) {
                const double re = rows[i][0] * k[i][0] - rows[i][1] * k[i][1];
                const double im = rows[i][0] * k[i][1] + rows[i][1] * k[i][0];
                rows[i][0] = re;
                rows[i][1] = im;
            }
        };
    };

    // a_i + a_(i+N/2) = x_(g^i) + x_(-g^i) into the first convolution, their
    // difference kept for the second; i = first + b + a j2 < N/2.
    const std::int64_t up = mod.pow(generator_, a), g = generator_, n = n_;
    fs.forward_columns(
        [&mod, x, stride, up, g, n, a, p, m, d, rows](std::int64_t first, std::int64_t count,
                                                      double* block) {
            ColumnChains e(mod, g, up, first, count, true);
            double* column = d + first * rows;
            for (std::int64_t j2 = 0; j2 < p; ++j2, e.next()) {
                const std::int64_t i0 = first + a * j2;
                if (i0 + count > m) {  // the padding
                    for (std::int64_t b = 0; b < count; ++b) {
                        const bool in = i0 + b < m;
                        const double lo = in ? x[e.now(b) * stride] : 0.0;
                        const double hi = in ? x[(n - e.now(b)) * stride] : 0.0;
                        block[b * p + j2] = lo + hi;
                        if (j2 < rows) column[b * rows + j2] = lo - hi;
                    }
                    continue;
                }
                for (std::int64_t b = 0; b < count; ++b) {
                    __builtin_prefetch(x + e.later(b) * stride);
                    __builtin_prefetch(x + (n - e.later(b)) * stride);
                    const double lo = x[e.now(b) * stride], hi = x[(n - e.now(b)) * stride];
                    block[b * p + j2] = lo + hi;
                    column[b * rows + j2] = lo - hi;
                }
            }
        },
        spectrum, stop);
    for (std::int64_t t = 0; t < e; ++t) fix[2 * e + t] = d[at(m - e + t)];
    shared_lag_fixes(x, stride, fix + 2 * e, fix, fix + e);
    double sum = x[0];
    fs.transform_rows(
        spectrum,
        [&](std::int64_t first, std::int64_t count, fftw_complex* rows) {
            if (first == 0) sum += rows[0][0];  // the sum of a: X_0 - x_0
            multiply_by(kernel_)(first, count, rows);
        },
        true, stop);
    // Re c out, then the differences in, each a run of a column's values.
    auto store_re_c = [re_c, p, rows](std::int64_t first, std::int64_t count, double* block) {
        for (std::int64_t b = 0; b < count; ++b)
            std::copy_n(block + b * p, rows, re_c + (first + b) * rows);
    };
    auto load_d = [d, p, rows](std::int64_t first, std::int64_t count, double* block) {
        for (std::int64_t b = 0; b < count; ++b) {
            std::copy_n(d + (first + b) * rows, rows, block + b * p);
            std::fill(block + b * p + rows, block + (b + 1) * p, 0.0);
        }
    };
    fs.backward_columns(spectrum, store_re_c, stop);
    fs.forward_columns(load_d, spectrum, stop);
    for (std::int64_t q = 0; q < e; ++q) re_c[at(q)] += fix[q];
    fs.transform_rows(spectrum, multiply_by(imaginary_kernel_), true, stop);
    const std::int64_t down = mod.pow(inverse_generator_, a), h = inverse_generator_;
    fs.backward_columns(
        spectrum,
        [&mod, &f, down, h, a, p, m, re_c, e, fix, rows](std::int64_t first, std::int64_t count,
                                                         double* block) {
            for (std::int64_t j2 = 0; first + a * j2 < e; ++j2)
                for (std::int64_t b = 0, i = first + a * j2; b < count && i < e; ++b, ++i)
                    block[b * p + j2] += fix[e + i];
            double* column = re_c + first * rows;
            ColumnChains chains(mod, h, down, first, count);
            if constexpr (requires { f.put(0, 0.0); }) {
                // The magnitudes by column first, in place of Re c: square
                // roots side by side, apart from the scattered writes.
                for (std::int64_t b = 0; b < count; ++b)
                    for (std::int64_t j2 = 0; j2 < rows; ++j2)
                        column[b * rows + j2] =
                            f.magnitude(column[b * rows + j2], block[b * p + j2]);
                for (std::int64_t j2 = 0; first + a * j2 < m; ++j2, chains.next())
                    for (std::int64_t b = 0, i = first + a * j2; b < count && i < m; ++b, ++i)
                        f.put(chains.now(b), column[b * rows + j2]);
                return;
            }
            for (std::int64_t j2 = 0; first + a * j2 < m; ++j2, chains.next())
                for (std::int64_t b = 0, i = first + a * j2; b < count && i < m; ++b, ++i)
                    f(chains.now(b), column[b * rows + j2], block[b * p + j2]);
        },
        stop);
    return sum;
}
