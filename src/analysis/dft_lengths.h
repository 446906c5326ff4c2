#pragma once
// How the spectrum transforms n points. Every length at which it changes
// method is here, and every file that chooses by length asks here.
//
// p: the largest prime factor of n; smooth: no prime factor above 13.
//
// | kind of length n           | method                       | why | measured gain       |
// |----------------------------|------------------------------|-----|---------------------|
// | p <= 1000, n < 2^21        | FFTW's real transform        | (a) | the reference       |
// | p <= 1000, n >= 2^21       | four-step by blocks          | (b) | 2.2x-3.4x (2-10 M)  |
// | prime, n - 1 smooth        | Rader, cyclic, in memory     | (c) | 8.5x 1,006,237      |
// |   ... and n - 1 >= 2^22    | Rader, cyclic, by blocks     | (d) | 13.5x 4,201,751     |
// | prime >= 2^20, other       | Rader, padded, by blocks     | (e) | 12.7x 1,048,583     |
// | prime > 1000, other        | chirp-z                      | (f) | 5.8x 1,000,003      |
// | n = a p, p > 1000, a >= 2  | split: a of p, (p+1)/2 of a  | (g) | see its p and a     |
// |   p, as a prime above      |   Rader, one at a time       | (c) |                     |
// |   p >= 2^14, L < 2^20      |   Rader, padded, in memory   | (h) | 5.2x 5 x 209,717    |
// |   p, other                 |   chirp-z, two at a time     | (i) | 1.16x 10 x 100,019  |
// |   a with a prime > 1000    |   a by chirp-z               | (f) | 3.3x 1019 x 1031    |
// | a pass over >= 2^19 values | both cores                   | (j) | 0.64-0.79 the time  |
//
// (a) FFTW's straight-line code for factors up to 13 and its own algorithms
//     for small primes are as quick as it gets.
// (b) FFTW's plans slow down once the arrays leave the caches, and run as one
//     call that no stop reaches; the blocks take a few milliseconds each.
// (c) One real transform and one inverse of the smooth n - 1.
// (d) As (c), the permuted samples gathered by blocks: no array of n - 1 reals.
// (e) Two linear convolutions of (n-1)/2, padded to a smooth length L: half
//     the chirp-z transform's work, in two thirds of its memory.
// (f) A convolution of a smooth length at least 1.5 n, where FFTW's own
//     algorithm for a large prime costs many times a smooth length.
// (g) Every table about p or sqrt(n) long: a new length costs little more
//     than a known one.
// (h) Up to 8 sequences at once, one line of samples serving all: half the
//     work of the chirp-z pairs. L < 2^20 also keeps FFTW's tables small.
// (i) Two real sequences in one complex transform, four pairs at once while
//     the convolutions stay within the second-level cache (m <= 2^15).
// (j) Below, a helper's wake-up and the halved caches cost more than they save.
//
// Measured gains: how many times quicker the spectrum is than FFTW's own
// transform of the same length (its plan made once by FFTW_ESTIMATE, as a
// plain program does); for both cores, the time on two cores against one at
// 1,048,583, 5 x 209,717 and 10,584,000. Medians of 5 to 9 interleaved pairs
// on the team's 2-core machine, under the load of other builds.
//
// Which smooth length a convolution takes: smooth_length_at_least
// (chirp_z.cpp) and RaderDft::padded_length (rader_padded.cpp). Outside the
// transforms, a spectrum of more than kLongSpectrumRun samples waits for the
// requests to settle (spectrum_request.h), and a pass over a whole sound
// (conditioning, summary) takes both cores from 2^21 samples (kHalvesFrom in
// platform/halves.h, for the plot's summary uses it too).
#include <cstdint>

enum class DftMethod {
    direct,   // FFTW's real transform of n, by blocks when long
    rader,    // n prime: Rader's convolution of length n - 1, cyclic or padded
    chirp_z,  // n prime: Bluestein's convolution, by FFTW transforms of a smooth length
    split,    // n = a p: transforms of the prime p, twiddles, FFTW transforms of a
};

// FFTW has straight-line code for the factors up to this one: a length made
// of them is as quick as a power of two.
inline constexpr std::int64_t kQuickPrime = 13;
// Beyond this prime factor FFTW's own algorithms cost many times its
// transforms of smooth lengths, and the methods below take over.
inline constexpr std::int64_t kLargePrime = 1000;
// From this length on, a smooth length goes by blocks.
inline constexpr std::int64_t kDirectByBlocksFrom = std::int64_t{1} << 21;
// From this n - 1 on, Rader's cyclic convolution goes by blocks.
inline constexpr std::int64_t kRaderByBlocksFrom = std::int64_t{1} << 22;
// From this prime on, when n - 1 is not smooth, Rader's padded convolutions.
inline constexpr std::int64_t kPaddedRaderFrom = std::int64_t{1} << 20;
// Below this padded length, the padded convolutions go on whole arrays, by
// FFTW's plans; beyond, its tables alone would weigh about 20 bytes a point,
// and its plans are no quicker than the blocks.
inline constexpr std::int64_t kPaddedInMemoryBelow = std::int64_t{1} << 20;
// From this prime on, a split length's transforms of p whose p - 1 is not
// smooth go by Rader's padded convolutions in memory, when they can.
inline constexpr std::int64_t kBatchedRaderFrom = std::int64_t{1} << 14;
// Chirp-z convolutions up to this length take four pairs of sequences at once.
inline constexpr std::int64_t kFourPairsUpTo = std::int64_t{1} << 15;
// From this many values on, a pass is split over the cores.
inline constexpr std::int64_t kBothCoresFrom = std::int64_t{1} << 19;

DftMethod dft_method_for(std::int64_t n);
std::int64_t largest_prime_factor(std::int64_t n);
// Whether FFTW's own algorithms transform n points about as fast as a smooth length.
bool fftw_is_quick_for(std::int64_t n);
// Whether a smooth n goes by blocks (four-step) rather than by one FFTW plan.
bool direct_by_blocks(std::int64_t n);

// How Rader's algorithm convolves for the odd prime p (see rader.h).
enum class RaderPath {
    cyclic_in_memory,  // p - 1 smooth: FFTW's transforms of p - 1 on a whole array
    cyclic_by_blocks,  // p - 1 smooth and long: a four-step transform
    padded_in_memory,  // p - 1 not smooth: FFTW's transforms of L on whole arrays
    padded_by_blocks,  // p - 1 not smooth, L long: four-step transforms
};
RaderPath rader_path_for(std::int64_t p);
// Whether the transforms of the prime p go by Rader's algorithm (else chirp-z)
// when p is the whole length.
bool rader_suits(std::int64_t p);
// The same for the prime p of a split length, whose sequences may go through
// Rader's padded convolutions several at a time.
bool rader_suits_split(std::int64_t p);
// Whether a split length's transforms of length a go by chirp-z.
bool split_rows_by_chirp_z(std::int64_t a);
// Pairs of sequences in a split length's chirp-z transforms at a time, for
// convolutions of length m.
std::int64_t chirp_z_pairs_at_once(std::int64_t m);
// Parts a pass over `items` values is split into: the cores, or one.
int parts_for_pass(std::int64_t items);

// Length of the cyclic convolution used by the chirp-z transform of n points:
// at least n + n/2, enough for the outputs k <= n/2 that are kept.
std::int64_t chirp_z_length(std::int64_t n);
