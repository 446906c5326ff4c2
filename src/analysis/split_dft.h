#pragma once
// DFT magnitudes of n = a * p real samples, p an odd prime and a >= 2, by one
// Cooley-Tukey step: a transforms of length p, by Rader's algorithm (one
// sequence at a time, or several through its padded convolutions) or by the
// chirp-z method (two real sequences in one complex transform), twiddle
// factors, then (p+1)/2 transforms of length a, by FFTW or by chirp-z. Which,
// when: the table in dft_lengths.h. Every
// table is about p or sqrt(n) long, so a new n costs little more than a known
// one, unlike a transform of all n.
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>

#include "analysis/chirp_z.h"
#include "analysis/rader.h"
#include "analysis/unit_roots.h"

class SplitDft {
public:
    // Throws std::bad_alloc, TransformCancelled.
    SplitDft(std::int64_t n, std::int64_t p, const std::stop_token& stop = {});
    ~SplitDft();
    SplitDft(const SplitDft&) = delete;
    SplitDft& operator=(const SplitDft&) = delete;

    // What the object keeps.
    std::size_t bytes() const;
    // What a transform of n = a p takes at its peak, the object included.
    static std::size_t bytes_for(std::int64_t n, std::int64_t p);

    // out[k] := |X_k| for k <= n/2; x.size() == n, out.size() == n/2 + 1.
    // Returns the first k of the largest value. Uses this thread's workspace.
    std::int64_t magnitudes(std::span<const double> x, std::span<double> out,
                            std::stop_token stop = {}) const;

    bool uses_rader() const { return rader_.has_value(); }

private:
    void chirp_z_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const;
    void rader_rows(const double* x, fftw_complex* t, const std::stop_token& stop) const;
    void rader_batches(const double* x, fftw_complex* t, const std::stop_token& stop) const;
    void transform_rows(fftw_complex* t, const std::stop_token& stop) const;

    std::int64_t n_, a_, p_, rows_;  // rows_ = (p+1)/2: the k mod p kept
    std::optional<ChirpZ> chirp_z_;  // one of the two
    std::optional<RaderDft> rader_;
    std::optional<ChirpZ> row_chirp_z_;  // rows of a length with a large prime, else columns_
    UnitRoots twiddles_;                 // e^(-2 pi i e / n)
    fftw_plan columns_ = nullptr;
};
