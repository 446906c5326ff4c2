#pragma once
// Which algorithm transforms n points, from the prime factors of n.
#include <cstdint>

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
