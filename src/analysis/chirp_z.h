#pragma once
// Bluestein's chirp-z transform: a DFT of any length L as a cyclic convolution
// done by FFTW transforms of a smooth length m.
//   X_k = w_k * sum_j (x_j w_j) conj(w_(k-j)),  w_j = e^(-i pi j^2 / L).
#include <cstdint>
#include <memory>

#include "analysis/fftw_support.h"

// Smallest length that FFTW transforms quickly at or above `target`.
std::int64_t smooth_length_at_least(std::int64_t target);

// The two transforms of length m of the convolution, shared by every chirp-z
// transform of that length that is alive.
struct ConvolutionPlans {
    std::int64_t m = 0;
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;

    ConvolutionPlans() = default;
    ConvolutionPlans(const ConvolutionPlans&) = delete;
    ConvolutionPlans& operator=(const ConvolutionPlans&) = delete;
    ~ConvolutionPlans();
};

class ChirpZ {
public:
    // A transform of `length` points whose outputs k < `outputs` are wanted
    // (outputs <= length). Throws std::bad_alloc, std::length_error.
    ChirpZ(std::int64_t length, std::int64_t outputs);

    std::int64_t length() const { return length_; }
    std::int64_t outputs() const { return outputs_; }
    std::int64_t convolution_length() const { return m_; }
    std::size_t bytes() const { return bytes_for(length_, outputs_); }
    // The chirp, the kernel, and about as much again for FFTW's tables.
    static std::size_t bytes_for(std::int64_t length, std::int64_t outputs);

    // w_j, j < length.
    const fftw_complex* chirp() const { return chirp_.get(); }

    // a holds m complexes: x_j w_j for j < length, then zeros. On return a_k
    // for k < outputs holds X_k / w_k (so |a_k| = |X_k|).
    void convolve(fftw_complex* a) const;

private:
    std::int64_t length_, outputs_, m_;
    std::shared_ptr<const ConvolutionPlans> convolution_;
    FftwArray<fftw_complex> chirp_;
    FftwArray<fftw_complex> kernel_;  // FFT of the conjugate chirp by lag, divided by m
};
