#include "analysis/magnitude_passes.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#define VT_SSE2 1
#include <emmintrin.h>
#endif
#if defined(VT_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define VT_AVX2_DISPATCH 1
#include <immintrin.h>
#endif

namespace {

struct Best {
    double value = -1.0;
    std::int64_t index = 0;
};

// Finishes with plain code from k; `best` holds the best of the k before.
std::int64_t magnitudes_tail(const double* z, double* out, std::int64_t k, std::int64_t count,
                             Best best) {
    for (; k < count; ++k) {
        const double m = std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]);
        out[k] = m;
        if (m > best.value) best = {m, k};
    }
    return best.index;
}

#ifdef VT_SSE2
// Lane-wise bests, kept with their indices; a lane takes a value only when it
// is strictly larger, so each lane keeps its first best. The lanes are then
// merged: the largest value, and the smallest index among equal values.
template <int Lanes>
Best merge_lanes(const double* values, const double* indices) {
    Best b;
    for (int i = 0; i < Lanes; ++i) {
        const auto index = static_cast<std::int64_t>(indices[i]);
        if (values[i] > b.value || (values[i] == b.value && index < b.index))
            b = {values[i], index};
    }
    return b;
}

std::int64_t magnitudes_sse2(const double* z, double* out, std::int64_t count) {
    __m128d best = _mm_set1_pd(-1.0);
    __m128d best_index = _mm_setzero_pd();
    __m128d index = _mm_set_pd(1.0, 0.0);
    const __m128d step = _mm_set1_pd(2.0);
    std::int64_t k = 0;
    for (; k + 2 <= count; k += 2) {
        __m128d a = _mm_load_pd(z + 2 * k);
        __m128d b = _mm_load_pd(z + 2 * k + 2);
        a = _mm_mul_pd(a, a);
        b = _mm_mul_pd(b, b);
        const __m128d m = _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b)));
        _mm_storeu_pd(out + k, m);
        const __m128d larger = _mm_cmpgt_pd(m, best);
        best = _mm_or_pd(_mm_and_pd(larger, m), _mm_andnot_pd(larger, best));
        best_index = _mm_or_pd(_mm_and_pd(larger, index), _mm_andnot_pd(larger, best_index));
        index = _mm_add_pd(index, step);
    }
    alignas(16) double values[2], indices[2];
    _mm_store_pd(values, best);
    _mm_store_pd(indices, best_index);
    return magnitudes_tail(z, out, k, count, merge_lanes<2>(values, indices));
}
#endif

#ifdef VT_AVX2_DISPATCH
__attribute__((target("avx2"))) std::int64_t magnitudes_avx2(const double* z, double* out,
                                                             std::int64_t count) {
    __m256d best = _mm256_set1_pd(-1.0);
    __m256d best_index = _mm256_setzero_pd();
    __m256d index = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const __m256d step = _mm256_set1_pd(4.0);
    std::int64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        __m256d a = _mm256_loadu_pd(z + 2 * k);      // re0 im0 re1 im1
        __m256d b = _mm256_loadu_pd(z + 2 * k + 4);  // re2 im2 re3 im3
        a = _mm256_mul_pd(a, a);
        b = _mm256_mul_pd(b, b);
        // hadd gives p0 p2 p1 p3; the permutation puts them in order.
        const __m256d p = _mm256_permute4x64_pd(_mm256_hadd_pd(a, b), 0xD8);
        const __m256d m = _mm256_sqrt_pd(p);
        _mm256_storeu_pd(out + k, m);
        const __m256d larger = _mm256_cmp_pd(m, best, _CMP_GT_OQ);
        best = _mm256_blendv_pd(best, m, larger);
        best_index = _mm256_blendv_pd(best_index, index, larger);
        index = _mm256_add_pd(index, step);
    }
    alignas(32) double values[4], indices[4];
    _mm256_store_pd(values, best);
    _mm256_store_pd(indices, best_index);
    return magnitudes_tail(z, out, k, count, merge_lanes<4>(values, indices));
}
#endif

std::int64_t magnitudes_plain(const double* z, double* out, std::int64_t count) {
    return magnitudes_tail(z, out, 0, count, Best{});
}

}  // namespace

std::vector<ComplexMagnitudesFn> complex_magnitudes_variants() {
    std::vector<ComplexMagnitudesFn> fns;
#ifdef VT_AVX2_DISPATCH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) fns.push_back(magnitudes_avx2);
#endif
#ifdef VT_SSE2
    fns.push_back(magnitudes_sse2);
#endif
    fns.push_back(magnitudes_plain);
    return fns;
}

std::int64_t complex_magnitudes(const double* z, double* out, std::int64_t count) {
    static const ComplexMagnitudesFn fn = complex_magnitudes_variants().front();
    return fn(z, out, count);
}

void scale_at_most_one(double* v, std::int64_t count, double scale) {
    std::int64_t k = 0;
#ifdef VT_SSE2
    const __m128d s = _mm_set1_pd(scale);
    const __m128d one = _mm_set1_pd(1.0);
    for (; k + 2 <= count; k += 2)
        _mm_storeu_pd(v + k, _mm_min_pd(_mm_mul_pd(_mm_loadu_pd(v + k), s), one));
#endif
    for (; k < count; ++k) v[k] = std::min(v[k] * scale, 1.0);
}
