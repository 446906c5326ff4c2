#include "analysis/magnitude_passes.h"

#include <algorithm>
#include <cmath>

// Plain loops, shaped so that the compiler vectorises the square roots (this
// file is built without errno for math functions: the roots are of sums of
// squares). Hand-vectorised versions saved under 5 % of a spectrum's time.

// Where the loader picks among versions of a function (GNU/Linux on x86-64),
// the passes also come in an AVX2 version: twice the roots per instruction.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define VT_MAGNITUDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VT_MAGNITUDE_CLONES
#endif

VT_MAGNITUDE_CLONES
std::int64_t complex_magnitudes(const double* z, double* out, std::int64_t count) {
    // By blocks: the roots in one loop, the largest in another, and its first
    // place only in a block that beats the blocks before.
    constexpr std::int64_t kBlock = 1024;
    double best = -1.0;
    std::int64_t best_index = 0;
    for (std::int64_t start = 0; start < count; start += kBlock) {
        const std::int64_t end = std::min(count, start + kBlock);
        for (std::int64_t k = start; k < end; ++k)
            out[k] = std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]);
        double block_best = -1.0;
        for (std::int64_t k = start; k < end; ++k)
            block_best = out[k] > block_best ? out[k] : block_best;  // a NaN never wins
        if (block_best > best) {
            best = block_best;
            for (std::int64_t k = start; k < end; ++k) {
                if (out[k] == block_best) {
                    best_index = k;
                    break;
                }
            }
        }
    }
    return best_index;
}

VT_MAGNITUDE_CLONES
void scale_at_most_one(double* v, std::int64_t count, double scale) {
    for (std::int64_t k = 0; k < count; ++k) v[k] = std::min(v[k] * scale, 1.0);
}

VT_MAGNITUDE_CLONES
std::int64_t first_largest(const double* v, std::int64_t count) {
    double best = -1.0;
    for (std::int64_t k = 0; k < count; ++k) best = v[k] > best ? v[k] : best;
    for (std::int64_t k = 0; k < count; ++k)
        if (v[k] == best) return k;
    return 0;
}
