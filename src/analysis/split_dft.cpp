#include "analysis/split_dft.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "analysis/fft_engine.h"
#include "analysis/magnitude_passes.h"

// With j = a j2 + j1 and k = k1 + p k2:
//   X_k = sum_j1 e^(-2 pi i j1 k2 / a) [ W^(j1 k1) Y_j1(k1) ],  W = e^(-2 pi i / n),
// Y_j1 the length-p DFT of x_(a j2 + j1) over j2. The input being real,
// X_(n-k) = conj(X_k), and the k1 <= (p-1)/2 give every |X_k|.

SplitDft::SplitDft(std::int64_t n, std::int64_t p, const std::stop_token& stop)
    : n_(n), a_(n / p), p_(p), rows_((p + 1) / 2), twiddles_(n) {
    if (p < 3 || p % 2 == 0 || n % p != 0 || n / p < 2) throw std::invalid_argument("SplitDft");
    if (rader_suits(p))
        rader_.emplace(p, stop);
    else
        chirp_z_.emplace(p, p);
    // Rows of t: for each k1, the a values over j1, then transformed over j1.
    fftw_complex* t = workspace().complexes.get(static_cast<std::size_t>(rows_ * a_));
    const int a = static_cast<int>(a_);
    {
        const auto lock = planner_lock();
        columns_ = fftw_plan_many_dft(1, &a, static_cast<int>(rows_), t, nullptr, 1, a, t, nullptr,
                                      1, a, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!columns_) throw std::runtime_error("FFTW plan");
}

SplitDft::~SplitDft() { retire_plan(columns_); }

std::size_t SplitDft::bytes() const {
    return (rader_ ? rader_->bytes() : chirp_z_->bytes()) +
           static_cast<std::size_t>(a_) * sizeof(fftw_complex);
}

std::size_t SplitDft::bytes_for(std::int64_t n, std::int64_t p) {
    const auto a = static_cast<std::size_t>(n / p), rows = static_cast<std::size_t>(p + 1) / 2;
    constexpr std::size_t kComplex = sizeof(fftw_complex);
    std::size_t b = a * kComplex + rows * a * kComplex + a * sizeof(double);
    if (rader_suits(p))
        b += RaderDft::bytes_for(p) + RaderDft::scratch_bytes(p) + rows * kComplex;
    else
        b += ChirpZ::bytes_for(p, p) +
             static_cast<std::size_t>(smooth_length_at_least(2 * p - 1)) * kComplex;
    return b;
}

// t[k1 a + j1] := W^(j1 k1) Y_j1(k1), for k1 < rows_, one sequence at a time.
void SplitDft::rader_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const {
    fftw_complex* y = workspace().convolution.get(static_cast<std::size_t>(rows_));
    for (std::int64_t s = 0; s < a_; ++s) {
        rader_->half_spectrum(x + s, a_, y, stop);
        std::int64_t e = 0;  // s k1 mod n
        for (std::int64_t k1 = 0; k1 < rows_; ++k1) {
            double cr, ci;
            twiddles_.at(e, cr, ci);
            t[k1 * a_ + s][0] = y[k1][0] * cr - y[k1][1] * ci;
            t[k1 * a_ + s][1] = y[k1][0] * ci + y[k1][1] * cr;
            e += s;
            if (e >= n_) e -= n_;
        }
    }
}

// The same, two sequences in one complex chirp-z transform.
void SplitDft::chirp_z_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const {
    const ChirpZ& prime = *chirp_z_;
    const std::int64_t m = prime.convolution_length();
    fftw_complex* z = workspace().convolution.get(static_cast<std::size_t>(m));
    const fftw_complex* w = prime.chirp();
    const std::int64_t a = a_, p = p_;
    for (std::int64_t s0 = 0; s0 < a; s0 += 2) {
        throw_if_stopped(stop);
        // z_j = (x_(a j + s0) + i x_(a j + s0 + 1)) w_j; an odd a leaves the
        // last sequence alone, with zeros beside it.
        const std::int64_t s1 = s0 + 1;
        const bool pair = s1 < a;
        const double* x0 = x + s0;
        for (std::int64_t j = 0; j < p; ++j) {
            const double u = x0[j * a];
            const double v = pair ? x0[j * a + 1] : 0.0;
            z[j][0] = u * w[j][0] - v * w[j][1];
            z[j][1] = u * w[j][1] + v * w[j][0];
        }
        std::fill(&z[p][0], &z[0][0] + 2 * m, 0.0);
        prime.convolve(z);

        // Z_k = w_k z_k; the two real sequences' transforms are
        // (Z_k + conj Z_(p-k)) / 2 and (Z_k - conj Z_(p-k)) / 2i.
        std::int64_t e0 = 0, e1 = 0;  // s0 k1 and s1 k1, mod n
        for (std::int64_t k1 = 0; k1 < rows_; ++k1) {
            const std::int64_t mirror = k1 == 0 ? 0 : p - k1;
            const double zr = z[k1][0] * w[k1][0] - z[k1][1] * w[k1][1];
            const double zi = z[k1][0] * w[k1][1] + z[k1][1] * w[k1][0];
            const double mr = z[mirror][0] * w[mirror][0] - z[mirror][1] * w[mirror][1];
            const double mi = z[mirror][0] * w[mirror][1] + z[mirror][1] * w[mirror][0];
            double cr, ci;
            fftw_complex* row = t + k1 * a;
            const double y0r = 0.5 * (zr + mr), y0i = 0.5 * (zi - mi);
            twiddles_.at(e0, cr, ci);
            row[s0][0] = y0r * cr - y0i * ci;
            row[s0][1] = y0r * ci + y0i * cr;
            if (pair) {
                const double y1r = 0.5 * (zi + mi), y1i = -0.5 * (zr - mr);
                twiddles_.at(e1, cr, ci);
                row[s1][0] = y1r * cr - y1i * ci;
                row[s1][1] = y1r * ci + y1i * cr;
            }
            e0 += s0;
            if (e0 >= n_) e0 -= n_;
            e1 += s1;
            if (e1 >= n_) e1 -= n_;
        }
    }
}

std::int64_t SplitDft::magnitudes(std::span<const double> x, std::span<double> out,
                                  std::stop_token stop) const {
    if (static_cast<std::int64_t>(x.size()) != n_ ||
        static_cast<std::int64_t>(out.size()) != n_ / 2 + 1)
        throw std::invalid_argument("SplitDft::magnitudes: sizes");
    fftw_complex* t = workspace().complexes.get(static_cast<std::size_t>(rows_ * a_));
    if (rader_)
        rader_rows(x.data(), t, stop);
    else
        chirp_z_rows(x.data(), t, stop);
    throw_if_stopped(stop);
    fftw_execute_dft(columns_, t, t);
    throw_if_stopped(stop);

    // Row k1 holds X_(k1 + p k2) over k2; X_(n-k) has the same magnitude.
    const std::int64_t half = n_ / 2;
    std::vector<double> row_magnitudes(static_cast<std::size_t>(a_));
    for (std::int64_t k1 = 0; k1 < rows_; ++k1) {
        complex_magnitudes(&t[k1 * a_][0], row_magnitudes.data(), a_);
        for (std::int64_t k2 = 0, k = k1; k2 < a_; ++k2, k += p_) {
            const double mag = row_magnitudes[static_cast<std::size_t>(k2)];
            if (k <= half) out[static_cast<std::size_t>(k)] = mag;
            if (k1 > 0 && n_ - k <= half) out[static_cast<std::size_t>(n_ - k)] = mag;
        }
    }
    return first_largest(out.data(), half + 1);
}
