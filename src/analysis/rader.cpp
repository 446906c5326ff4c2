#include "analysis/rader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/chirp_z.h"
#include "analysis/dft_lengths.h"
#include "analysis/four_step.h"
#include "analysis/magnitude_passes.h"
#include "analysis/rader_padded.h"
#include "analysis/rader_residues.h"
#include "analysis/unit_roots.h"
#include "platform/parallel.h"

using namespace rader_detail;

RaderDft::RaderDft(std::int64_t n, const std::stop_token& stop) : n_(n), half_((n - 1) / 2) {
    if (n < 3 || n % 2 == 0) throw std::invalid_argument("RaderDft");
    if (n > std::numeric_limits<int>::max()) throw std::length_error("transform too long");
    const std::int64_t big_n = n - 1;
    const Residues mod(n);
    generator_ = generator_of(n);
    inverse_generator_ = mod.pow(generator_, n - 2);
    if (!is_cyclic(n)) {
        padded_ = true;
        if (batches_for(n)) {
            make_padded_kernels_in_memory(stop);
            return;
        }
        four_step_ = std::make_unique<RealFourStep>(padded_length(n));
        make_padded_kernels(stop);
        return;
    }
    const UnitRoots roots(n);
    // 1/N for the inverse transform, 1/2 for the split of r into Re c, Im c.
    const double scale = 0.5 / static_cast<double>(big_n);

    if (by_blocks(n)) {
        four_step_ = std::make_unique<RealFourStep>(big_n);
        const RealFourStep& fs = *four_step_;
        kernel_ = fftw_array<fftw_complex>(static_cast<std::size_t>(fs.spectrum_size()));
        const std::int64_t a = fs.columns(), p = fs.column_length();
        const std::int64_t step = mod.pow(inverse_generator_, a);
        // h_q = Re b_q + Im b_q, q = first + b + a j2, by one chain per column.
        fs.forward_columns(
            [&](std::int64_t first, std::int64_t count, double* block) {
                std::int64_t e[RealFourStep::kBlock];
                for (std::int64_t b = 0; b < count; ++b)
                    e[b] = mod.pow(inverse_generator_, first + b);
                for (std::int64_t j2 = 0; j2 < p; ++j2) {
                    for (std::int64_t b = 0; b < count; ++b) {
                        double re, im;
                        roots.at(e[b], re, im);
                        block[b * p + j2] = re + im;
                        e[b] = mod.mul(e[b], step);
                    }
                }
            },
            kernel_.get(), stop);
        fs.transform_rows(
            kernel_.get(),
            [&](std::int64_t, std::int64_t count, fftw_complex* rows) {
                double* v = &rows[0][0];
                for (std::int64_t i = 0; i < 2 * count * a; ++i) v[i] *= scale;
            },
            false, stop);
        return;
    }

    kernel_ = fftw_array<fftw_complex>(static_cast<std::size_t>(half_ + 1));
    auto* h = reinterpret_cast<double*>(kernel_.get());
    {
        const auto lock = planner_lock();
        forward_ = fftw_plan_dft_r2c_1d(static_cast<int>(big_n), h, kernel_.get(), FFTW_ESTIMATE);
        backward_ = fftw_plan_dft_c2r_1d(static_cast<int>(big_n), kernel_.get(), h, FFTW_ESTIMATE);
    }
    if (!forward_ || !backward_) {
        retire_plan(forward_);
        retire_plan(backward_);
        throw std::runtime_error("FFTW plan");
    }
    // h_q with b_(q + N/2) = conj(b_q).
    PowerWalk(mod, inverse_generator_).run(half_, stop, [&](std::int64_t q, std::int64_t e) {
        double re, im;
        roots.at(e, re, im);
        h[q] = re + im;
        h[q + half_] = re - im;
    });
    fftw_execute_dft_r2c(forward_, h, kernel_.get());
    for (std::int64_t k = 0; k <= half_; ++k) {
        kernel_[k][0] *= scale;
        kernel_[k][1] *= scale;
    }
}

bool RaderDft::is_cyclic(std::int64_t n) { return fftw_is_quick_for(n - 1); }

bool RaderDft::batches_for(std::int64_t n) {
    return !is_cyclic(n) && smooth_length_at_least(n - 2) < kPaddedInMemoryLimit;
}

RaderDft::~RaderDft() {
    retire_plan(forward_);
    retire_plan(backward_);
}

std::size_t RaderDft::bytes_for(std::int64_t n) {
    if (batches_for(n)) {
        // The two kernels, and FFTW's tables of its two plans of length L:
        // about 21 bytes a point (measured near 2^18 and 2^20).
        const auto len = static_cast<std::size_t>(padded_length(n));
        return 2 * (len / 2 + 1) * sizeof(fftw_complex) + 3 * len * sizeof(double);
    }
    if (!is_cyclic(n)) return 2 * RealFourStep::spectrum_bytes(padded_length(n));
    // FFTW's tables of length N weigh about as much as the kernel; those of
    // the four-step transform's short lengths, little.
    if (by_blocks(n)) return RealFourStep::spectrum_bytes(n - 1) + static_cast<std::size_t>(n / 64);
    return 2 * static_cast<std::size_t>((n - 1) / 2 + 1) * sizeof(fftw_complex);
}

std::size_t RaderDft::scratch_bytes(std::int64_t n) {
    if (batches_for(n)) return static_cast<std::size_t>(2 * batch_spacing(n)) * sizeof(double);
    if (!is_cyclic(n)) {
        const std::int64_t len = padded_length(n);
        const std::int64_t a = len / RealFourStep::column_length_for(len);
        const std::int64_t by_column = column_rows((n - 1) / 2, a) * a;
        // The two halves' arrays by column, and the fixes of the shared lags.
        return RealFourStep::spectrum_bytes(len) + RealFourStep::block_bytes(len) +
               static_cast<std::size_t>(2 * by_column + 3 * shared_lags(n)) * sizeof(double);
    }
    if (!by_blocks(n)) return static_cast<std::size_t>(n + 1) * sizeof(double);
    return RealFourStep::spectrum_bytes(n - 1) + RealFourStep::block_bytes(n - 1);
}

template <class F>
double RaderDft::for_each_output(const double* x, std::int64_t stride, const std::stop_token& stop,
                                 F& f) const {
    if (padded_ && !four_step_) {
        double sum = 0.0;
        struct One {
            F& f;
            void operator()(std::int64_t e, std::int64_t, double u, double v) { f(e, u, v); }
        } one{f};
        padded_in_memory(x, stride, 1, &sum, 1, stop, one);
        return sum;
    }
    if (padded_) return outputs_padded(x, stride, stop, f);
    return four_step_ ? outputs_by_blocks(x, stride, stop, f)
                      : outputs_in_memory(x, stride, stop, f);
}

template <class F>
double RaderDft::outputs_in_memory(const double* x, std::int64_t stride,
                                   const std::stop_token& stop, F& f) const {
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

template <class F>
double RaderDft::outputs_by_blocks(const double* x, std::int64_t stride,
                                   const std::stop_token& stop, F& f) const {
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
                // outputs_padded).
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

namespace {

// X_e = x_0 + u + iv and X_(n-e) its conjugate: one magnitude for both.
// Called from several threads at once for different e.
struct MagnitudesOut {
    double x0;
    std::int64_t n, half;
    double* out;

    // The magnitude apart from its place, for callers that take many at once.
    double magnitude(double u, double v) const {
        const double re = x0 + u;
        return std::sqrt(re * re + v * v);
    }
    void put(std::int64_t e, double m) const { out[e <= half ? e : n - e] = m; }
    void operator()(std::int64_t e, double u, double v) const { put(e, magnitude(u, v)); }
};

struct HalfSpectrumOut {
    double x0;
    std::int64_t n, half;
    fftw_complex* y;

    void operator()(std::int64_t e, double u, double v) const {
        if (e <= half) {
            y[e][0] = x0 + u;
            y[e][1] = v;
        } else {
            y[n - e][0] = x0 + u;
            y[n - e][1] = -v;
        }
    }
};

}  // namespace

std::int64_t RaderDft::magnitudes(std::span<const double> x, std::span<double> out,
                                  std::stop_token stop) const {
    if (static_cast<std::int64_t>(x.size()) != n_ ||
        static_cast<std::int64_t>(out.size()) != n_ / 2 + 1)
        throw std::invalid_argument("RaderDft::magnitudes: sizes");
    MagnitudesOut m{x[0], n_, half_, out.data()};
    const double sum = for_each_output(x.data(), 1, stop, m);
    out[0] = std::abs(sum);
    return first_largest(out.data(), half_ + 1);
}

void RaderDft::half_spectra(const double* x, std::int64_t stride, std::int64_t count,
                            fftw_complex* y, std::int64_t y_stride, std::stop_token stop) const {
    if (!batches() || count < 1 || count > kMaxBatch)
        throw std::invalid_argument("RaderDft::half_spectra");
    double sums[kMaxBatch];
    struct Out {
        const double* x;
        std::int64_t n, half;
        fftw_complex* y;
        std::int64_t y_stride;

        std::int64_t slot(std::int64_t e) const { return e <= half ? e : n - e; }
        void operator()(std::int64_t e, std::int64_t s, double u, double v) const {
            fftw_complex& z = y[slot(e) * y_stride + s];
            z[0] = x[s] + u;
            z[1] = e <= half ? v : -v;
        }
    } out{x, n_, n_ / 2, y, y_stride};
    // Large batches are split over the cores: their transforms, and the
    // gathering and scattering of their samples, which wait on the memory.
    const int parts = parallel_parts_for(count * padded_length(n_));
    padded_in_memory(x, stride, count, sums, parts, stop, out);
    for (std::int64_t s = 0; s < count; ++s) {
        y[s][0] = sums[s];
        y[s][1] = 0.0;
    }
}

void RaderDft::half_spectrum(const double* x, std::int64_t stride, fftw_complex* y,
                             std::stop_token stop) const {
    HalfSpectrumOut h{x[0], n_, half_, y};
    y[0][0] = for_each_output(x, stride, stop, h);
    y[0][1] = 0.0;
}
