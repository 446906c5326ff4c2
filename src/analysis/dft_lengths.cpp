#include "analysis/dft_lengths.h"

#include <algorithm>

#include "analysis/chirp_z.h"

namespace {

// FFTW's algorithms for a large prime factor p (Rader's) cost many times its
// transforms of smooth lengths; the chirp-z transform costs about five times
// (measured on lengths near 2^20).
constexpr std::int64_t kChirpZPrimeThreshold = 1000;
// FFTW has straight-line code for these factors; a length made of them is as
// quick as a power of two.
constexpr std::int64_t kQuickPrime = 13;
// From this prime on, Rader's padded convolutions beat the chirp-z transform
// when p - 1 is not smooth.
constexpr std::int64_t kPaddedRaderMinimum = std::int64_t{1} << 20;

}  // namespace

std::int64_t largest_prime_factor(std::int64_t n) {
    if (n < 2) return n;
    std::int64_t largest = 1;
    for (std::int64_t p = 2; p * p <= n; p += (p == 2 ? 1 : 2)) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? std::max(largest, n) : largest;
}

bool fftw_is_quick_for(std::int64_t n) { return largest_prime_factor(n) <= kQuickPrime; }

bool rader_suits(std::int64_t p) { return fftw_is_quick_for(p - 1) || p >= kPaddedRaderMinimum; }

DftMethod dft_method_for(std::int64_t n) {
    const std::int64_t p = largest_prime_factor(n);
    if (p <= kChirpZPrimeThreshold) return DftMethod::direct;
    if (p < n) return DftMethod::split;
    return rader_suits(n) ? DftMethod::rader : DftMethod::chirp_z;
}

std::int64_t chirp_z_length(std::int64_t n) { return smooth_length_at_least(n + n / 2); }
