#pragma once
// Magnitudes of the discrete Fourier transform of real samples, for any length,
// exact (no window, no padding of the input). Thread-safe.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "analysis/dft_lengths.h"
#include "analysis/fftw_support.h"  // fftw_planner_mutex

// out[k] := |X_k|, X_k = sum_j x_j e^(-2 pi i jk/n), for k = 0 .. n/2, where
// n = x.size() >= 1 and out.size() == n/2 + 1. No scale factor. Returns the
// first k of the largest value. Plans are cached and reused; buffers are kept
// per thread. Throws std::bad_alloc, std::length_error beyond 2^30 points, and
// TransformCancelled between two blocks of work once `stop` is requested.
std::int64_t real_dft_magnitudes(std::span<const double> x, std::span<double> out,
                                 std::stop_token stop = {});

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
