#pragma once
// DFT magnitudes of n = a * p real samples, p an odd prime and a >= 2, by one
// Cooley-Tukey step: a transforms of length p by the chirp-z method (two real
// sequences in one complex transform), twiddle factors, then (p+1)/2 FFTW
// transforms of length a. Every table is about p or sqrt(n) long, so a new n
// costs little more than a known one, unlike a chirp-z transform of all n.
#include <cstdint>
#include <span>

#include "analysis/chirp_z.h"
#include "analysis/unit_roots.h"

class SplitDft {
public:
    // Throws std::bad_alloc.
    SplitDft(std::int64_t n, std::int64_t p);
    ~SplitDft();
    SplitDft(const SplitDft&) = delete;
    SplitDft& operator=(const SplitDft&) = delete;

    std::size_t bytes() const;

    // out[k] := |X_k| for k <= n/2; x.size() == n, out.size() == n/2 + 1.
    // Returns the first k of the largest value. Uses this thread's workspace.
    std::int64_t magnitudes(std::span<const double> x, std::span<double> out) const;

private:
    void transform_rows(const double* x, fftw_complex* t) const;

    std::int64_t n_, a_, p_, rows_;  // rows_ = (p+1)/2: the k mod p kept
    ChirpZ prime_;
    UnitRoots twiddles_;  // e^(-2 pi i e / n)
    fftw_plan columns_ = nullptr;
};
