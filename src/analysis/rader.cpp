#include "analysis/rader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/chirp_z.h"
#include "analysis/fft_engine.h"
#include "analysis/four_step.h"
#include "analysis/unit_roots.h"

namespace {

// Arithmetic modulo n < 2^31 without a division: the quotient estimated in
// floating point is off by at most one.
class Residues {
public:
    explicit Residues(std::int64_t n) : n_(n), inverse_(1.0 / static_cast<double>(n)) {}

    std::int64_t mul(std::int64_t a, std::int64_t b) const {
        const auto q =
            static_cast<std::int64_t>(static_cast<double>(a) * static_cast<double>(b) * inverse_);
        std::int64_t r = a * b - q * n_;
        if (r < 0) r += n_;
        if (r >= n_) r -= n_;
        return r;
    }
    std::int64_t pow(std::int64_t a, std::int64_t e) const {
        std::int64_t r = 1 % n_;
        for (; e > 0; e >>= 1, a = mul(a, a))
            if (e & 1) r = mul(r, a);
        return r;
    }

private:
    std::int64_t n_;
    double inverse_;
};

// Smallest generator of the nonzero residues mod the prime n.
std::int64_t generator_of(std::int64_t n) {
    std::vector<std::int64_t> factors;  // distinct primes of n - 1
    std::int64_t m = n - 1;
    for (std::int64_t f = 2; f * f <= m; ++f) {
        if (m % f) continue;
        factors.push_back(f);
        while (m % f == 0) m /= f;
    }
    if (m > 1) factors.push_back(m);
    const Residues mod(n);
    for (std::int64_t g = 2; g < n; ++g) {
        bool generates = true;
        for (std::int64_t f : factors) generates = generates && mod.pow(g, (n - 1) / f) != 1;
        if (generates) return g;
    }
    return 1;  // n = 2
}

// Successive powers of a residue, walked in kLanes interleaved chains so that
// the multiplications don't wait on each other.
class PowerWalk {
public:
    static constexpr int kLanes = 8;
    static constexpr int kRoundsAhead = 4;  // far enough for a miss in the caches

    PowerWalk(const Residues& mod, std::int64_t base) : mod_(mod) {
        lane_[0] = 1;
        for (int i = 1; i < kLanes; ++i) lane_[i] = mod.mul(lane_[i - 1], base);
        step_ = mod.mul(lane_[kLanes - 1], base);
        further_ = mod.pow(step_, kRoundsAhead);
    }
    // Calls f(i, base^i) for i in [0, count), in order, and ahead(base^i)
    // kRoundsAhead + 1 rounds of lanes before.
    template <class F, class Ahead = void (*)(std::int64_t)>
    void run(
        std::int64_t count, const std::stop_token& stop, F f, Ahead ahead = [](std::int64_t) {}) {
        std::int64_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            for (int l = 0; l < kLanes; ++l) {
                f(i + l, lane_[l]);
                lane_[l] = mod_.mul(lane_[l], step_);
                ahead(mod_.mul(lane_[l], further_));
            }
            if ((i & (kStopCheckBlock - 1)) == 0) throw_if_stopped(stop);
        }
        for (int l = 0; i < count; ++i, ++l) f(i, lane_[l]);
    }

private:
    const Residues& mod_;
    std::int64_t lane_[kLanes];
    std::int64_t step_ = 1;
    std::int64_t further_ = 1;  // step^kRoundsAhead
};

// The residues g^(first + b + a j2) for the columns b of a block, row j2 after
// row, and the same kAhead rows further on: what lies there is fetched early,
// for the permuted samples lie anywhere in memory.
class ColumnChains {
public:
    static constexpr std::int64_t kAhead = 4;

    // step = g^a.
    ColumnChains(const Residues& mod, std::int64_t g, std::int64_t step, std::int64_t first,
                 std::int64_t count)
        : mod_(mod), step_(step), count_(count) {
        const std::int64_t ahead = mod.pow(step, kAhead);
        for (std::int64_t b = 0; b < count; ++b) {
            now_[b] = mod.pow(g, first + b);
            later_[b] = mod.mul(now_[b], ahead);
        }
    }
    std::int64_t now(std::int64_t b) const { return now_[b]; }
    std::int64_t later(std::int64_t b) const { return later_[b]; }
    void next() {
        for (std::int64_t b = 0; b < count_; ++b) {
            now_[b] = mod_.mul(now_[b], step_);
            later_[b] = mod_.mul(later_[b], step_);
        }
    }

private:
    const Residues& mod_;
    std::int64_t step_, count_;
    std::int64_t now_[8], later_[8];
};

// From this length on, the convolution goes by blocks: FFTW's plans for such
// lengths are up to several times slower than for others, and below it the
// blocks' own passes cost more than they save (measured on 0.5 to 26 M).
constexpr std::int64_t kFourStepMinimum = std::int64_t{1} << 22;

bool by_blocks(std::int64_t n) { return n - 1 >= kFourStepMinimum; }

// Below this padded length, the two padded convolutions are done by FFTW's
// transforms on whole arrays, of several sequences at a time. Beyond it,
// FFTW's tables alone would weigh about 20 bytes a point, and its plans are
// no quicker than the blocks.
constexpr std::int64_t kPaddedInMemoryLimit = std::int64_t{1} << 20;

}  // namespace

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
    return !is_cyclic(n) && padded_length(n) < kPaddedInMemoryLimit;
}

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
    if (batches_for(n))
        return static_cast<std::size_t>(batch_spacing(n) + (n - 1) / 2) * sizeof(double);
    if (!is_cyclic(n)) {
        const std::int64_t len = padded_length(n);
        return RealFourStep::spectrum_bytes(len) + RealFourStep::block_bytes(len) +
               static_cast<std::size_t>(n) * sizeof(double);  // the two halves' arrays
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
            void prefetch(std::int64_t e) const { f.prefetch(e); }
            void operator()(std::int64_t e, std::int64_t, double u, double v) { f(e, u, v); }
        } one{f};
        padded_in_memory(x, stride, 1, &sum, stop, one);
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
            ColumnChains e(mod, g, up, first, count);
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
            for (std::int64_t j2 = 0; j2 < half_p; ++j2, e.next()) {
                for (std::int64_t b = 0; b < count; ++b) {
                    const double lo = block[b * p + j2], hi = block[b * p + j2 + half_p];
                    f.prefetch(e.later(b));
                    f(e.now(b), lo + hi, lo - hi);
                }
            }
        },
        stop);
    return sum;
}

// Reals between the starts of two sequences' arrays: whole cache lines, so
// that each array is aligned as the plans were made.
std::int64_t RaderDft::batch_spacing(std::int64_t n) { return (padded_length(n) + 2 + 7) / 8 * 8; }

template <class F>
void RaderDft::padded_in_memory(const double* x, std::int64_t stride, std::int64_t count,
                                double* sums, const std::stop_token& stop, F& f) const {
    const std::int64_t len = padded_length(n_), m = half_, n = n_;
    const std::int64_t spacing = batch_spacing(n_);
    const Residues mod(n_);
    // r: each sequence's convolution in hand (in place); d: a_i - a_(i+N/2),
    // then Re c.
    double* r = workspace().reals.get(static_cast<std::size_t>(count * spacing));
    double* d = workspace().block_reals.get(static_cast<std::size_t>(count * m));
    auto convolve = [&](double* v, const FftwArray<fftw_complex>& kernel) {
        auto* spectrum = reinterpret_cast<fftw_complex*>(v);
        std::fill(v + m, v + len, 0.0);
        fftw_execute_dft_r2c(forward_, v, spectrum);
        const fftw_complex* k = kernel.get();
        for (std::int64_t i = 0; i <= len / 2; ++i) {
            const double re = spectrum[i][0] * k[i][0] - spectrum[i][1] * k[i][1];
            const double im = spectrum[i][0] * k[i][1] + spectrum[i][1] * k[i][0];
            spectrum[i][0] = re;
            spectrum[i][1] = im;
        }
        fftw_execute_dft_c2r(backward_, spectrum, v);
        throw_if_stopped(stop);
    };
    // a_i + a_(i+N/2) = x_(g^i) + x_(-g^i) into r, their difference into d;
    // the samples of the sequences side by side come in together.
    PowerWalk(mod, generator_)
        .run(
            m, stop,
            [&](std::int64_t i, std::int64_t j) {
                const double* lo = x + j * stride;
                const double* hi = x + (n - j) * stride;
                for (std::int64_t s = 0; s < count; ++s) {
                    r[s * spacing + i] = lo[s] + hi[s];
                    d[s * m + i] = lo[s] - hi[s];
                }
            },
            [x, stride, n](std::int64_t j) {
                __builtin_prefetch(x + j * stride);
                __builtin_prefetch(x + (n - j) * stride);
            });
    for (std::int64_t s = 0; s < count; ++s) {
        double* rs = r + s * spacing;
        double* ds = d + s * m;
        double sum = x[s];
        for (std::int64_t i = 0; i < m; ++i) sum += rs[i];  // the sum of a: X_0 - x_0
        sums[s] = sum;
        convolve(rs, kernel_);
        for (std::int64_t i = 0; i < m; ++i) std::swap(rs[i], ds[i]);
        convolve(rs, imaginary_kernel_);
    }
    PowerWalk(mod, inverse_generator_)
        .run(
            m, stop,
            [&](std::int64_t q, std::int64_t e) {
                for (std::int64_t s = 0; s < count; ++s) f(e, s, d[s * m + q], r[s * spacing + q]);
            },
            [&f](std::int64_t e) { f.prefetch(e); });
}

template <class F>
double RaderDft::outputs_padded(const double* x, std::int64_t stride, const std::stop_token& stop,
                                F& f) const {
    const RealFourStep& fs = *four_step_;
    const std::int64_t a = fs.columns(), p = fs.column_length(), m = half_;
    const Residues mod(n_);
    fftw_complex* spectrum = workspace().inner.get(static_cast<std::size_t>(fs.spectrum_size()));
    double* d = workspace().reals.get(static_cast<std::size_t>(2 * m));  // then Re c
    double* re_c = d + m;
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
        [&mod, x, stride, up, g, n, a, p, m, d](std::int64_t first, std::int64_t count,
                                                double* block) {
            ColumnChains e(mod, g, up, first, count);
            for (std::int64_t j2 = 0; j2 < p; ++j2, e.next()) {
                const std::int64_t i0 = first + a * j2;
                if (i0 + count > m) {  // the padding
                    for (std::int64_t b = 0; b < count; ++b) {
                        const bool in = i0 + b < m;
                        const double lo = in ? x[e.now(b) * stride] : 0.0;
                        const double hi = in ? x[(n - e.now(b)) * stride] : 0.0;
                        block[b * p + j2] = lo + hi;
                        if (in) d[i0 + b] = lo - hi;
                    }
                    continue;
                }
                for (std::int64_t b = 0; b < count; ++b) {
                    __builtin_prefetch(x + e.later(b) * stride);
                    __builtin_prefetch(x + (n - e.later(b)) * stride);
                    const double lo = x[e.now(b) * stride], hi = x[(n - e.now(b)) * stride];
                    block[b * p + j2] = lo + hi;
                    d[i0 + b] = lo - hi;
                }
            }
        },
        spectrum, stop);
    double sum = x[0];
    fs.transform_rows(
        spectrum,
        [&](std::int64_t first, std::int64_t count, fftw_complex* rows) {
            if (first == 0) sum += rows[0][0];  // the sum of a: X_0 - x_0
            multiply_by(kernel_)(first, count, rows);
        },
        true, stop);
    fs.backward_columns(
        spectrum,
        [&](std::int64_t first, std::int64_t count, double* block) {
            for (std::int64_t j2 = 0; j2 < p; ++j2)
                for (std::int64_t b = 0, i = first + a * j2; b < count && i < m; ++b, ++i)
                    re_c[i] = block[b * p + j2];
        },
        stop);

    fs.forward_columns(
        [&](std::int64_t first, std::int64_t count, double* block) {
            for (std::int64_t j2 = 0; j2 < p; ++j2)
                for (std::int64_t b = 0, i = first + a * j2; b < count; ++b, ++i)
                    block[b * p + j2] = i < m ? d[i] : 0.0;
        },
        spectrum, stop);
    fs.transform_rows(spectrum, multiply_by(imaginary_kernel_), true, stop);
    const std::int64_t down = mod.pow(inverse_generator_, a), h = inverse_generator_;
    fs.backward_columns(
        spectrum,
        [&mod, &f, down, h, a, p, m, re_c](std::int64_t first, std::int64_t count, double* block) {
            ColumnChains e(mod, h, down, first, count);
            for (std::int64_t j2 = 0; j2 < p && first + a * j2 < m; ++j2, e.next()) {
                for (std::int64_t b = 0, i = first + a * j2; b < count && i < m; ++b, ++i) {
                    f.prefetch(e.later(b));
                    f(e.now(b), re_c[i], block[b * p + j2]);
                }
            }
        },
        stop);
    return sum;
}

namespace {

// X_e = x_0 + u + iv and X_(n-e) its conjugate: one magnitude for both.
struct MagnitudesOut {
    double x0;
    std::int64_t n, half;
    double* out;
    double best = -1.0;  // a NaN never wins
    std::int64_t best_k = 0;

    std::int64_t slot(std::int64_t e) const { return e <= half ? e : n - e; }
    void prefetch(std::int64_t e) const { __builtin_prefetch(out + slot(e), 1); }
    void operator()(std::int64_t e, double u, double v) {
        const double re = x0 + u;
        const double m = std::sqrt(re * re + v * v);
        const std::int64_t k = slot(e);
        out[k] = m;
        if (m > best || (m == best && k < best_k)) {
            best = m;
            best_k = k;
        }
    }
};

struct HalfSpectrumOut {
    double x0;
    std::int64_t n, half;
    fftw_complex* y;

    void prefetch(std::int64_t e) const { __builtin_prefetch(y + (e <= half ? e : n - e), 1); }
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
    if (out[0] >= m.best) return 0;
    return m.best_k;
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
        void prefetch(std::int64_t e) const { __builtin_prefetch(y + slot(e) * y_stride, 1); }
        void operator()(std::int64_t e, std::int64_t s, double u, double v) const {
            fftw_complex& z = y[slot(e) * y_stride + s];
            z[0] = x[s] + u;
            z[1] = e <= half ? v : -v;
        }
    } out{x, n_, n_ / 2, y, y_stride};
    padded_in_memory(x, stride, count, sums, stop, out);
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
