#pragma once
// A real DFT of a long smooth length n = a P by one Cooley-Tukey step whose
// pieces stay in the caches: a real transforms of length P over the columns
// x_(a j2 + j1) (taken eight at a time, one cache line of samples), twiddle
// factors, then P/2 + 1 complex transforms of length a over the rows.
//   X_(k1 + P k2) = sum_j1 W_a^(j1 k2) [ W_n^(j1 k1) Y_j1(k1) ],  k1 <= P/2.
// FFTW's own plans for such lengths are up to several times slower once the
// arrays leave the caches, and run as one long call; here the work comes in
// blocks of a few milliseconds, between which the stop is looked at.
//
// The spectrum is laid out by rows: spectrum[k1 a + k2] = X_(k1 + P k2).
// Callers feed and take the samples by blocks of columns, so that a
// permutation (Rader's) costs no array of its own.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "analysis/fftw_support.h"
#include "analysis/unit_roots.h"

class RealFourStep {
public:
    static constexpr std::int64_t kBlock = 8;  // columns per block

    // n >= 4 smooth (FFTW-quick factors). Throws std::bad_alloc,
    // std::invalid_argument when n has no two factors of at least 2.
    explicit RealFourStep(std::int64_t n);
    ~RealFourStep();
    RealFourStep(const RealFourStep&) = delete;
    RealFourStep& operator=(const RealFourStep&) = delete;

    std::int64_t size() const { return n_; }
    std::int64_t columns() const { return a_; }        // a, the length of the rows
    std::int64_t column_length() const { return p_; }  // P, even when n is even
    std::int64_t rows() const { return p_ / 2 + 1; }
    std::int64_t spectrum_size() const { return rows() * a_; }  // complex values
    // The spectrum's bytes, and the scratch of one transform besides it (its
    // parts' together).
    static std::size_t spectrum_bytes(std::int64_t n);
    static std::size_t block_bytes(std::int64_t n);

    // From kBothCoresFrom points on (parts_for_pass), each pass is split over the
    // cores: the callbacks below are then called from as many threads at
    // once, for different blocks.

    // Columns [first, first + count), count <= kBlock, one after the other:
    // block[b P + j2] = sample first + b + a j2.
    using Columns = std::function<void(std::int64_t first, std::int64_t count, double* block)>;
    // Rows [first, first + count) of the spectrum, contiguous from `rows`.
    using Rows = std::function<void(std::int64_t first, std::int64_t count, fftw_complex* rows)>;

    // The column transforms and twiddles: spectrum holds W_n^(j1 k1) Y_j1(k1)
    // at [k1 a + j1].
    void forward_columns(const Columns& load, fftw_complex* spectrum,
                         const std::stop_token& stop) const;
    // The row transforms, then `visit` on each block of rows; with
    // `and_back`, the inverse row transforms after the visit.
    void transform_rows(fftw_complex* spectrum, const Rows& visit, bool and_back,
                        const std::stop_token& stop) const;
    // The inverse of forward_columns, times P: `store` takes the samples. The
    // spectrum must be that of real samples (Hermitian in k1); it is destroyed.
    void backward_columns(fftw_complex* spectrum, const Columns& store,
                          const std::stop_token& stop) const;

    // The whole forward transform from samples in memory, `visit` (if any)
    // seeing each block of rows once transformed; with a visit, only the
    // visit sees them, and the spectrum is left as scratch.
    void forward(const double* x, fftw_complex* spectrum, const std::stop_token& stop,
                 const Rows& visit = {}) const;

    // Its factors for n: a column length P near sqrt(n), even when n is.
    static std::int64_t column_length_for(std::int64_t n);

private:
    // After the visit: the rows back into the spectrum, transformed (keep) or
    // inverted (invert), or not (drop).
    enum class Then { keep, invert, drop };
    void rows_pass(fftw_complex* spectrum, const Rows& visit, Then then,
                   const std::stop_token& stop) const;
    // body(j1, count, reals, complexes) for each block of columns, the blocks
    // split over the parts, each with its own thread's scratch.
    template <class Body>
    void column_blocks(const Body& body, const std::stop_token& stop) const;
    void release_plans();

    std::int64_t n_, a_, p_;
    UnitRoots twiddles_;                                 // W_n
    std::vector<double> steps_;                          // W_n^(b k1), b < kBlock, by k1: (re, im)
    fftw_plan columns_forward_[2] = {nullptr, nullptr};  // a block, the last block
    fftw_plan columns_backward_[2] = {nullptr, nullptr};
    fftw_plan rows_forward_[2] = {nullptr, nullptr};  // a block of rows, the last one
    fftw_plan rows_backward_[2] = {nullptr, nullptr};
};
