#pragma once
// Magnitudes of the discrete Fourier transform of real samples, for any length,
// exact (no window, no padding of the input). Thread-safe.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "analysis/fftw_support.h"  // fftw_planner_mutex

// out[k] := |X_k|, X_k = sum_j x_j e^(-2 pi i jk/n), for k = 0 .. n/2, where
// n = x.size() >= 1 and out.size() == n/2 + 1. No scale factor. Returns the
// first k of the largest value. Plans are cached and reused; buffers are kept
// per thread. Throws std::bad_alloc, std::length_error beyond 2^30 points, and
// TransformCancelled between two blocks of work once `stop` is requested.
std::int64_t real_dft_magnitudes(std::span<const double> x, std::span<double> out,
                                 std::stop_token stop = {});

enum class DftMethod {
    direct,   // FFTW real-input transform of length n
    rader,    // n prime, n - 1 smooth: Rader's convolution of length n - 1
    chirp_z,  // n prime: Bluestein's convolution, done by FFTW transforms of a smooth length
    split,    // n = a p: transforms of the prime p (Rader or chirp-z), FFTW transforms of a
};

// Lengths with a large prime factor p go through the chirp-z transform, which
// is much faster there than FFTW's own algorithms: of all n when n is prime,
// else of p within one Cooley-Tukey step.
DftMethod dft_method_for(std::int64_t n);
std::int64_t largest_prime_factor(std::int64_t n);
// Whether FFTW's own algorithms transform n points about as fast as a smooth length.
bool fftw_is_quick_for(std::int64_t n);
// Whether the transforms of the prime p go by Rader's algorithm (else chirp-z).
bool rader_suits(std::int64_t p);
// Length of the cyclic convolution used by the chirp-z transform of n points:
// at least n + n/2, enough for the outputs k <= n/2 that are kept.
std::int64_t chirp_z_length(std::int64_t n);

// Bytes a transform of n points takes at its peak besides its input and output:
// its plan's tables (as if none were cached) and its scratch arrays.
std::uint64_t dft_memory_need(std::int64_t n);

// Frees the cached plans (those in use are freed when their computation ends).
void clear_dft_plans();

// The plans of the most recent lengths are kept while their tables fit in
// this many bytes; a plan larger than that is made anew each time. Enough for
// the chirp-z tables of a prime length near a million (80 MiB), which take
// longer to make than the transform itself; with the 96 MiB of scratch arrays
// a thread keeps, what stays after any spectrum is under 200 MB.
constexpr std::size_t kDefaultDftPlanCacheBytes = std::size_t{88} << 20;
void set_dft_plan_cache_limit(std::size_t bytes);
std::size_t dft_plan_cache_limit();

struct DftPlanCacheContents {
    std::vector<std::int64_t> lengths;  // most recently used first
    std::size_t bytes = 0;              // their estimated tables
};
DftPlanCacheContents dft_plan_cache_contents();
