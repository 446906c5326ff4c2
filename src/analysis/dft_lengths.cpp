/*
 * Chooses how n points are transformed, from the prime factors of n and the thresholds in the
 * header. Factorization feeds the choice of method, and the Rader and split questions refine it.
 * The functions keep no state, so planning and memory estimates that ask about the same length
 * agree.
 */
#include "analysis/dft_lengths.h"

#include <algorithm>

#include "analysis/chirp_z.h"
#include "platform/parallel.h"

std::int64_t largest_prime_factor(std::int64_t n) {
    if (n < 2) return n;
    std::int64_t largest = 1;
    // Composite p never divides, its primes being already removed. 2038 loses 2, then 1019
    // outlives the loop as the largest prime.
    for (std::int64_t p = 2; p * p <= n; p += (p == 2 ? 1 : 2)) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? std::max(largest, n) : largest;
}

bool fftw_is_quick_for(std::int64_t n) { return largest_prime_factor(n) <= kQuickPrime; }

bool direct_by_blocks(std::int64_t n) { return n >= kDirectByBlocksFrom; }

RaderPath rader_path_for(std::int64_t p) {
    if (fftw_is_quick_for(p - 1))
        return p - 1 >= kRaderByBlocksFrom ? RaderPath::cyclic_by_blocks
                                           : RaderPath::cyclic_in_memory;
    // Two sequences of (p - 1) / 2 points convolve linearly into p - 2 points.
    return smooth_length_at_least(p - 2) < kPaddedInMemoryBelow ? RaderPath::padded_in_memory
                                                                : RaderPath::padded_by_blocks;
}

bool rader_suits(std::int64_t p) { return fftw_is_quick_for(p - 1) || p >= kPaddedRaderFrom; }

bool rader_suits_split(std::int64_t p) {
    return rader_suits(p) ||
           (p >= kBatchedRaderFrom && rader_path_for(p) == RaderPath::padded_in_memory);
}

bool split_rows_by_chirp_z(std::int64_t a) { return largest_prime_factor(a) > kLargePrime; }

std::int64_t chirp_z_pairs_at_once(std::int64_t m) { return m <= kFourPairsUpTo ? 4 : 1; }

int parts_for_pass(std::int64_t items) { return items >= kBothCoresFrom ? parallel_parts() : 1; }

DftMethod dft_method_for(std::int64_t n) {
    const std::int64_t p = largest_prime_factor(n);
    if (p <= kLargePrime) return DftMethod::direct;
    if (p < n) return DftMethod::split;
    return rader_suits(n) ? DftMethod::rader : DftMethod::chirp_z;
}

// Same target as ChirpZ with n / 2 + 1 outputs: n = 1009 gives 1513.
std::int64_t chirp_z_length(std::int64_t n) { return smooth_length_at_least(n + n / 2); }
