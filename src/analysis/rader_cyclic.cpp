// The kernels and memory of Rader's cyclic convolution, when N = n - 1 is
// smooth: in memory and by blocks.
#include <stdexcept>

#include "analysis/four_step.h"
#include "analysis/rader.h"
#include "analysis/rader_residues.h"
#include "analysis/unit_roots.h"

using namespace rader_detail;

namespace {

// 1/N for the inverse transform, 1/2 for the split of r into Re c, Im c.
double kernel_scale(std::int64_t n) { return 0.5 / static_cast<double>(n - 1); }

}  // namespace

// h_q = Re b_q + Im b_q, h_(q + N/2) = Re b_q - Im b_q (b_(q + N/2) =
// conj(b_q)), transformed by FFTW's plan of N, whose plans the outputs reuse.
void RaderDft::make_cyclic_in_memory(const std::stop_token& stop) {
    const std::int64_t big_n = n_ - 1;
    const Residues mod(n_);
    const UnitRoots roots(n_);
    const double scale = kernel_scale(n_);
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

// The same kernel in the four-step transform's layout, h_q for q = first +
// b + a j2 by one chain per column.
void RaderDft::make_cyclic_by_blocks(const std::stop_token& stop) {
    const Residues mod(n_);
    const UnitRoots roots(n_);
    const double scale = kernel_scale(n_);
    four_step_ = std::make_unique<RealFourStep>(n_ - 1);
    const RealFourStep& fs = *four_step_;
    kernel_ = fftw_array<fftw_complex>(static_cast<std::size_t>(fs.spectrum_size()));
    const std::int64_t a = fs.columns(), p = fs.column_length();
    const std::int64_t step = mod.pow(inverse_generator_, a);
    fs.forward_columns(
        [&](std::int64_t first, std::int64_t count, double* block) {
            std::int64_t e[RealFourStep::kBlock];
            for (std::int64_t b = 0; b < count; ++b) e[b] = mod.pow(inverse_generator_, first + b);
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
}

// The kernel, and FFTW's tables of its two plans of length N, up to twice
// the kernel (measured for N = 2^2 3^3 7 11^3); a transform's array of N reals.
RaderDft::Bytes RaderDft::cyclic_in_memory_bytes(std::int64_t n) {
    return {3 * static_cast<std::size_t>((n - 1) / 2 + 1) * sizeof(fftw_complex),
            static_cast<std::size_t>(n + 1) * sizeof(double)};
}

// The kernel in the four-step layout and the tables of its short lengths; a
// transform's spectrum and blocks.
RaderDft::Bytes RaderDft::cyclic_by_blocks_bytes(std::int64_t n) {
    return {RealFourStep::spectrum_bytes(n - 1) + static_cast<std::size_t>(n / 64),
            RealFourStep::spectrum_bytes(n - 1) + RealFourStep::block_bytes(n - 1)};
}
