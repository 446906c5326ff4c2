#include "analysis/rader_padded.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "analysis/chirp_z.h"
#include "analysis/four_step.h"
#include "analysis/rader.h"
#include "analysis/unit_roots.h"

// The kernels and memory of Rader's padded convolutions, when N = n - 1 is not
// smooth: in memory and by blocks.
using namespace rader_detail;

namespace {

// Odd prime factors of a 7-smooth length, with their multiplicity.
int odd_factors(std::int64_t v) {
    int count = 0;
    for (const std::int64_t f : {3, 5, 7})
        for (; v % f == 0; v /= f) ++count;
    return count;
}

// How far below N - 1 the length may fall: the lags that then share a place
// are put right afterwards, at e^2 / 2 operations for e places (a thousandth
// of the transforms' at most).
std::int64_t most_shared_lags(std::int64_t target) {
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(target)) / 2);
}

}  // namespace

// Whole arrays: FFTW's smallest even quick length. By blocks: the quickest even
// 7-smooth length near N - 1, the transforms by blocks taking about
// (1 + 0.045 k) L for k odd prime factors of L (measured on the even 7-smooth
// lengths from 1.0 to 1.1 M: 9.8 ns a point for 2^20, 12.3 for
// 2^10 3 7^3, 14.3 for 2^5 3^8 5), at most 1/64 above the smallest, for the
// memory grows with L.
std::int64_t RaderDft::padded_length(std::int64_t n) {
    const std::int64_t target = n - 2;  // lags in (-N/2, N/2)
    const std::int64_t smallest = smooth_length_at_least(target);
    // FFTW's real transforms of an odd length take three to four times longer
    // a point (234375 against 235200, 118125 against 118272).
    if (smallest < kPaddedInMemoryBelow)
        return smallest % 2 == 0 ? smallest : 2 * smooth_length_at_least((target + 1) / 2);
    const std::int64_t lowest = target - most_shared_lags(target);
    const std::int64_t highest = smallest + smallest / 64;
    std::int64_t best = smallest;
    double best_cost = static_cast<double>(smallest) * (1 + 0.045 * odd_factors(smallest));
    for (std::int64_t p7 = 1; p7 <= highest; p7 *= 7)
        for (std::int64_t p5 = p7; p5 <= highest; p5 *= 5)
            for (std::int64_t p3 = p5; p3 <= highest; p3 *= 3) {
                std::int64_t v = 2 * p3;
                while (v < lowest) v *= 2;
                if (v > highest) continue;
                const double cost = static_cast<double>(v) * (1 + 0.045 * odd_factors(v));
                if (cost < best_cost) {
                    best_cost = cost;
                    best = v;
                }
            }
    return best;
}

std::int64_t RaderDft::shared_lags(std::int64_t n) {
    return std::max<std::int64_t>(0, n - 2 - padded_length(n));
}

// Re b and Im b by lag l in (-N/2, N/2), at l mod L; zero between.
void RaderDft::make_padded_by_blocks(const std::stop_token& stop) {
    four_step_ = std::make_unique<RealFourStep>(padded_length(n_));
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
    // For e = N - 1 - L > 0, lag -l with L - N/2 < l < N/2 shares its place
    // with lag L - l, which holds it: b_(-l) - b_(L-l) is what the outputs
    // q < e lack, by l = L - N/2 + 1 + t.
    const std::int64_t e = shared_lags(n_);
    lag_fix_re_.assign(static_cast<std::size_t>(e), 0.0);
    lag_fix_im_.assign(static_cast<std::size_t>(e), 0.0);
    for (std::int64_t t = 0; t < e; ++t) {
        const std::int64_t l = len - m + 1 + t;
        double lost_re, lost_im, held_re, held_im;
        roots.at(mod.pow(generator_, l), lost_re, lost_im);
        roots.at(mod.pow(inverse_generator_, len - l), held_re, held_im);
        lag_fix_re_[static_cast<std::size_t>(t)] = lost_re - held_re;
        lag_fix_im_[static_cast<std::size_t>(t)] = lost_im - held_im;
    }
}

// What the outputs q < e lack: fix[q] += sum over t of a_(q + L - N/2 + 1 + t)
// times the kernel's difference, for the sums and the differences, of which
// `last` holds those for p in [N/2 - e, N/2).
void RaderDft::shared_lag_fixes(const double* x, std::int64_t stride, const double* last,
                                double* fix_re, double* fix_im) const {
    const auto e = static_cast<std::int64_t>(lag_fix_re_.size());
    const std::int64_t m = half_, first = m - e;  // a_p for p in [N/2 - e, N/2)
    const Residues mod(n_);
    std::int64_t j = mod.pow(generator_, first);
    std::vector<double> sums(static_cast<std::size_t>(e));
    for (std::int64_t p = 0; p < e; ++p, j = mod.mul(j, generator_))
        sums[static_cast<std::size_t>(p)] = x[j * stride] + x[(n_ - j) * stride];
    for (std::int64_t q = 0; q < e; ++q) {
        double re = 0.0, im = 0.0;
        for (std::int64_t t = 0; t + q < e; ++t) {
            re += sums[static_cast<std::size_t>(q + t)] * lag_fix_re_[static_cast<std::size_t>(t)];
            im += last[q + t] * lag_fix_im_[static_cast<std::size_t>(t)];
        }
        fix_re[q] = re;
        fix_im[q] = im;
    }
}

// The same kernels by FFTW's real transforms of length L on whole arrays.
void RaderDft::make_padded_in_memory(const std::stop_token& stop) {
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

// The two kernels, and FFTW's tables of its two plans of length L: about 21
// bytes a point (measured near 2^18 and 2^20); a sequence's two arrays.
RaderDft::Bytes RaderDft::padded_in_memory_bytes(std::int64_t n) {
    const auto len = static_cast<std::size_t>(padded_length(n));
    return {2 * (len / 2 + 1) * sizeof(fftw_complex) + 3 * len * sizeof(double),
            static_cast<std::size_t>(2 * batch_spacing(n)) * sizeof(double)};
}

// The two kernels in the four-step layout; a transform's spectrum and blocks,
// the two halves' arrays by column, and the fixes of the shared lags.
RaderDft::Bytes RaderDft::padded_by_blocks_bytes(std::int64_t n) {
    const std::int64_t len = padded_length(n);
    const std::int64_t a = len / RealFourStep::column_length_for(len);
    const std::int64_t by_column = column_rows((n - 1) / 2, a) * a;
    return {2 * RealFourStep::spectrum_bytes(len),
            RealFourStep::spectrum_bytes(len) + RealFourStep::block_bytes(len) +
                static_cast<std::size_t>(2 * by_column + 3 * shared_lags(n)) * sizeof(double)};
}
