#include "analysis/split_dft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "analysis/dft_lengths.h"
#include "analysis/magnitude_passes.h"
#include "platform/parallel.h"

// With j = a j2 + j1 and k = k1 + p k2:
//   X_k = sum_j1 e^(-2 pi i j1 k2 / a) [ W^(j1 k1) Y_j1(k1) ],  W = e^(-2 pi i / n),
// Y_j1 the length-p DFT of x_(a j2 + j1) over j2. The input being real,
// X_(n-k) = conj(X_k), and the k1 <= (p-1)/2 give every |X_k|.

namespace {

// Sequences through Rader's batches at a time: all of them up to the most a
// batch takes, for each pass over the samples costs a miss in the caches per
// sample line. Their arrays take at most 12 bytes a sample.
std::int64_t batch_of(std::int64_t a) { return std::min(a, RaderDft::kMaxBatch); }

}  // namespace

SplitDft::SplitDft(std::int64_t n, std::int64_t p, const std::stop_token& stop)
    : n_(n), a_(n / p), p_(p), rows_((p + 1) / 2), twiddles_(n) {
    if (p < 3 || p % 2 == 0 || n % p != 0 || n / p < 2) throw std::invalid_argument("SplitDft");
    if (rader_suits_split(p))
        rader_.emplace(p, stop);
    else
        chirp_z_.emplace(p, p);
    // Rows of t: for each k1, the a values over j1, then transformed over j1.
    if (split_rows_by_chirp_z(a_)) {
        row_chirp_z_.emplace(a_, a_);
        return;
    }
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
           (row_chirp_z_ ? row_chirp_z_->bytes() : 0) +
           static_cast<std::size_t>(a_) * sizeof(fftw_complex);
}

// The rows' transforms of length a, by FFTW's plan or, when a has a large
// prime factor, by the chirp-z transform, quicker than FFTW's algorithms for
// such a prime (a twentieth of the whole spectrum of 1019 * 1031). The
// chirp-z transform leaves the magnitudes, taken while the row is in the
// caches, in the real parts: a pass over t fewer.
void SplitDft::transform_rows(fftw_complex* t, const std::stop_token& stop) const {
    if (!row_chirp_z_) {
        fftw_execute_dft(columns_, t, t);
        return;
    }
    const ChirpZ& c = *row_chirp_z_;
    const std::int64_t m = c.convolution_length(), a = a_;
    const fftw_complex* w = c.chirp();
    const int parts = parts_for_pass(n_);
    run_in_parts(parts, [&](int part) {
        fftw_complex* z = workspace().inner.get(static_cast<std::size_t>(m));
        const std::int64_t last = part_start(rows_, part + 1, parts);
        for (std::int64_t k1 = part_start(rows_, part, parts); k1 < last; ++k1) {
            fftw_complex* row = t + k1 * a;
            for (std::int64_t j = 0; j < a; ++j) {
                z[j][0] = row[j][0] * w[j][0] - row[j][1] * w[j][1];
                z[j][1] = row[j][0] * w[j][1] + row[j][1] * w[j][0];
            }
            std::fill(&z[a][0], &z[0][0] + 2 * m, 0.0);
            c.convolve(z);
            // X_k / w_k, |w_k| = 1: the magnitudes are all that is kept.
            for (std::int64_t j = 0; j < a; ++j)
                row[j][0] = std::sqrt(z[j][0] * z[j][0] + z[j][1] * z[j][1]);
            if ((k1 & 255) == 255) throw_if_stopped(stop);
        }
    });
}

std::size_t SplitDft::bytes_for(std::int64_t n, std::int64_t p) {
    const auto a = static_cast<std::size_t>(n / p), rows = static_cast<std::size_t>(p + 1) / 2;
    constexpr std::size_t kComplex = sizeof(fftw_complex);
    // The passes split over the cores take each part's scratch.
    constexpr std::size_t kParts = kMaxParallelParts;
    std::size_t b = a * kComplex + rows * a * kComplex + kParts * 8 * a * sizeof(double);
    if (split_rows_by_chirp_z(n / p)) {
        const auto m = static_cast<std::size_t>(smooth_length_at_least(2 * (n / p) - 1));
        b += ChirpZ::bytes_for(n / p, n / p) + kParts * m * kComplex;
    }
    if (rader_suits_split(p) && RaderDft::batches_for(p))
        return b + RaderDft::bytes_for(p) +
               static_cast<std::size_t>(batch_of(n / p)) * RaderDft::scratch_bytes(p);
    if (rader_suits_split(p))
        return b + RaderDft::bytes_for(p) + RaderDft::scratch_bytes(p) + rows * kComplex;
    const std::int64_t m = smooth_length_at_least(2 * p - 1);
    return b + ChirpZ::bytes_for(p, p) +
           kParts * static_cast<std::size_t>(chirp_z_pairs_at_once(m) * m) * kComplex;
}

// t[k1 a + j1] := W^(j1 k1) Y_j1(k1), for k1 < rows_, one sequence at a time.
void SplitDft::rader_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const {
    if (rader_->batches()) {
        rader_batches(x, t, stop);
        return;
    }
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

// The same, several sequences side by side at a time, straight into t, then
// times their twiddles W^(s k1) = W^(s0 k1) W^(k1 (s - s0)).
void SplitDft::rader_batches(const double* x, fftw_complex* t, const std::stop_token& stop) const {
    const std::int64_t batch = batch_of(a_);
    for (std::int64_t s0 = 0; s0 < a_; s0 += batch) {
        const std::int64_t count = std::min(batch, a_ - s0);
        rader_->half_spectra(x + s0, a_, count, t + s0, a_, stop);
        const int parts = parts_for_pass(n_);
        run_in_parts(parts, [&](int part) {
            const std::int64_t from = part_start(rows_, part, parts);
            const std::int64_t to = part_start(rows_, part + 1, parts);
            std::int64_t base = s0 * from % n_;  // s0 k1 mod n
            for (std::int64_t k1 = from; k1 < to; ++k1) {
                double cr, ci, sr, si;
                twiddles_.at(base, cr, ci);
                twiddles_.at(k1, sr, si);
                fftw_complex* row = t + k1 * a_ + s0;
                for (std::int64_t q = 0; q < count; ++q) {
                    const double yr = row[q][0], yi = row[q][1];
                    row[q][0] = yr * cr - yi * ci;
                    row[q][1] = yr * ci + yi * cr;
                    const double r = cr * sr - ci * si;
                    ci = cr * si + ci * sr;
                    cr = r;
                }
                base += s0;
                if (base >= n_) base -= n_;
            }
        });
    }
}

// The same, two sequences in one complex chirp-z transform, and up to four
// such pairs at a time when their buffers are small: a line of samples then
// serves eight sequences at once instead of two.
void SplitDft::chirp_z_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const {
    const ChirpZ& prime = *chirp_z_;
    const std::int64_t m = prime.convolution_length();
    const std::int64_t pairs = chirp_z_pairs_at_once(m);
    const fftw_complex* w = prime.chirp();
    const std::int64_t a = a_, p = p_;
    const int parts = parts_for_pass(n_);
    // Each part its own groups of sequences, in its own thread's buffers.
    run_in_parts(parts, [&](int part) {
        fftw_complex* buffers = workspace().convolution.get(static_cast<std::size_t>(pairs * m));
        const auto [first, last] = part_blocks(a, 2 * pairs, part, parts);
        for (std::int64_t s0 = first; s0 < last; s0 += 2 * pairs) {
            throw_if_stopped(stop);
            const std::int64_t columns = std::min(2 * pairs, a - s0);
            const std::int64_t used = (columns + 1) / 2;
            // z_j = (x_(a j + s) + i x_(a j + s + 1)) w_j for s = s0, s0 + 2, ...;
            // an odd last sequence has zeros beside it.
            for (std::int64_t j = 0; j < p; ++j) {
                const double* line = x + s0 + j * a;
                for (std::int64_t c = 0; c < used; ++c) {
                    const double u = line[2 * c];
                    const double v = 2 * c + 1 < columns ? line[2 * c + 1] : 0.0;
                    fftw_complex* z = buffers + c * m;
                    z[j][0] = u * w[j][0] - v * w[j][1];
                    z[j][1] = u * w[j][1] + v * w[j][0];
                }
            }
            for (std::int64_t c = 0; c < used; ++c) {
                fftw_complex* z = buffers + c * m;
                std::fill(&z[p][0], &z[0][0] + 2 * m, 0.0);
                prime.convolve(z);
            }

            // Z_k = w_k z_k; the two real sequences' transforms are
            // (Z_k + conj Z_(p-k)) / 2 and (Z_k - conj Z_(p-k)) / 2i, each times
            // the twiddle W^(s k1) = W^(s0 k1) W^(k1 (s - s0)).
            std::int64_t base = 0;  // s0 k1 mod n
            for (std::int64_t k1 = 0; k1 < rows_; ++k1) {
                const std::int64_t mirror = k1 == 0 ? 0 : p - k1;
                double cr, ci, sr, si;
                twiddles_.at(base, cr, ci);
                twiddles_.at(k1, sr, si);
                fftw_complex* row = t + k1 * a + s0;
                for (std::int64_t q = 0; q < columns; ++q) {
                    const fftw_complex* z = buffers + (q / 2) * m;
                    const double zr = z[k1][0] * w[k1][0] - z[k1][1] * w[k1][1];
                    const double zi = z[k1][0] * w[k1][1] + z[k1][1] * w[k1][0];
                    const double mr = z[mirror][0] * w[mirror][0] - z[mirror][1] * w[mirror][1];
                    const double mi = z[mirror][0] * w[mirror][1] + z[mirror][1] * w[mirror][0];
                    const double yr = q % 2 == 0 ? 0.5 * (zr + mr) : 0.5 * (zi + mi);
                    const double yi = q % 2 == 0 ? 0.5 * (zi - mi) : -0.5 * (zr - mr);
                    row[q][0] = yr * cr - yi * ci;
                    row[q][1] = yr * ci + yi * cr;
                    const double r = cr * sr - ci * si;
                    ci = cr * si + ci * sr;
                    cr = r;
                }
                base += s0;
                if (base >= n_) base -= n_;
            }
        }
    });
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
    transform_rows(t, stop);
    throw_if_stopped(stop);

    // Row k1 holds X_(k1 + p k2) over k2; X_(n-k) has the same magnitude.
    // Eight rows at a time, so that each line of `out` is written whole.
    constexpr std::int64_t kRows = 8;
    const std::int64_t half = n_ / 2;
    const int parts = parts_for_pass(n_);
    run_in_parts(parts, [&](int part) {
        std::vector<double> row_magnitudes(static_cast<std::size_t>(kRows * a_));
        double* rm = row_magnitudes.data();
        const auto [first, last] = part_blocks(rows_, kRows, part, parts);
        for (std::int64_t k1 = first; k1 < last; k1 += kRows) {
            const std::int64_t count = std::min(kRows, rows_ - k1);
            if (row_chirp_z_) {
                for (std::int64_t i = 0; i < count * a_; ++i) rm[i] = t[k1 * a_ + i][0];
            } else {
                complex_magnitudes(&t[k1 * a_][0], rm, count * a_);
            }
            for (std::int64_t k2 = 0, k = k1; k2 < a_; ++k2, k += p_) {
                for (std::int64_t i = 0; i < count; ++i)
                    if (k + i <= half) out[static_cast<std::size_t>(k + i)] = rm[i * a_ + k2];
                for (std::int64_t i = 0; i < count; ++i)
                    if (k1 + i > 0 && n_ - k - i <= half)
                        out[static_cast<std::size_t>(n_ - k - i)] = rm[i * a_ + k2];
            }
        }
    });
    return first_largest(out.data(), half + 1);
}
