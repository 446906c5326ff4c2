#pragma once
// Rader's algorithm: the DFT of real samples of an odd prime length n as a
// cyclic convolution of length N = n - 1.
//
// With g a generator of the nonzero residues mod n, a_p = x_(g^p) and
// b_q = w^(g^-q), w = e^(-2 pi i / n):   X_(g^-q) = x_0 + (a (*) b)_q.
// As g^(N/2) = -1, b and c = a (*) b come back conjugated after half a period,
// so the real sequence r = Re c + Im c holds all of c, and its transform is
// DFT(a) DFT(b) times 1 (even k) or -i (odd k): one forward and one inverse
// real transform of length N, against a complex one of each for plain Rader.
//
// When N is not smooth, the halves of c are instead two real linear
// convolutions of length N/2, each padded to a smooth length L >= N - 1:
//   Re c_q = sum_p (a_p + a_(p+N/2)) Re b_(q-p),
//   Im c_q = sum_p (a_p - a_(p+N/2)) Im b_(q-p),   p, q < N/2,
// twice the work of a smooth N but about half a chirp-z transform's, in two
// thirds of its memory.
//
// Four paths, each with its kernels, its outputs and its memory of its own
// (which one for which n: rader_path_for in dft_lengths.h):
// - cyclic, in memory (rader_cyclic.*): FFTW's transforms of N on an array of
//   N reals;
// - cyclic, by blocks (rader_cyclic.*): a four-step transform that reads the
//   permuted samples and writes the magnitudes straight from its blocks: no
//   array of N reals, no long FFTW call;
// - padded, in memory (rader_padded.*): FFTW's transforms of L on whole
//   arrays, several sequences at a time (half_spectra);
// - padded, by blocks (rader_padded.*): four-step transforms of L.
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

#include "analysis/dft_lengths.h"
#include "analysis/fftw_support.h"
#include "platform/parallel.h"

class RealFourStep;

class RaderDft {
public:
    using Path = RaderPath;

    // n an odd prime; the kernel's transform is made here. Throws
    // std::bad_alloc, std::invalid_argument, std::length_error,
    // TransformCancelled.
    explicit RaderDft(std::int64_t n, const std::stop_token& stop = {});
    ~RaderDft();
    RaderDft(const RaderDft&) = delete;
    RaderDft& operator=(const RaderDft&) = delete;

    // The smooth length of the padded convolutions; by blocks it may fall a
    // little short of N - 1, by shared_lags places, put right afterwards.
    static std::int64_t padded_length(std::int64_t n);
    static std::int64_t shared_lags(std::int64_t n);
    // Whether the padded convolutions are done on whole arrays, which lets
    // several sequences go through half_spectra at once.
    static bool batches_for(std::int64_t n) { return rader_path_for(n) == Path::padded_in_memory; }
    bool batches() const { return path_ == Path::padded_in_memory; }
    static constexpr std::int64_t kMaxBatch = 8;
    // Reals between two arrays of a batch's scratch (two a sequence).
    static std::int64_t batch_spacing(std::int64_t n);

    std::int64_t length() const { return n_; }
    Path path() const { return path_; }
    bool uses_four_step() const { return four_step_ != nullptr; }
    // What the object keeps: the kernel, and FFTW's tables for short lengths.
    std::size_t bytes() const { return bytes_for(n_); }
    static std::size_t bytes_for(std::int64_t n) { return bytes_of(n).kept; }
    // What a transform takes on top of that (per thread), or each sequence
    // of a batch.
    static std::size_t scratch_bytes(std::int64_t n) { return bytes_of(n).scratch; }

    // out[k] := |X_k| for k <= n/2, x.size() == n, out.size() == n/2 + 1.
    // Returns the first k of the largest value (a NaN never wins).
    std::int64_t magnitudes(std::span<const double> x, std::span<double> out,
                            std::stop_token stop = {}) const;

    // y[k] := X_k for k <= n/2 of the samples x[0], x[stride], ...,
    // x[(n-1) stride].
    void half_spectrum(const double* x, std::int64_t stride, fftw_complex* y,
                       std::stop_token stop = {}) const;
    // The same for the sequences x[s], x[s + stride], ... for s < count <=
    // kMaxBatch, side by side: y[k y_stride + s] := X_k. Only when batches():
    // the samples of one line of memory serve every sequence at once.
    void half_spectra(const double* x, std::int64_t stride, std::int64_t count, fftw_complex* y,
                      std::int64_t y_stride, std::stop_token stop = {}) const;

private:
    struct Bytes {
        std::size_t kept = 0;     // the object
        std::size_t scratch = 0;  // a transform's arrays, per thread or sequence
    };
    static Bytes bytes_of(std::int64_t n);

    // Calls f(e, u, v) with X_e = x_0 + u + iv for every e = g^-q, q < N/2;
    // the X_(n-e) are their conjugates. Returns X_0.
    template <class F>
    double for_each_output(const double* x, std::int64_t stride, const std::stop_token& stop,
                           F& f) const;

    // Cyclic, in memory (rader_cyclic.cpp, rader_cyclic.h).
    void make_cyclic_in_memory(const std::stop_token& stop);
    static Bytes cyclic_in_memory_bytes(std::int64_t n);
    template <class F>
    double cyclic_in_memory(const double* x, std::int64_t stride, const std::stop_token& stop,
                            F& f) const;

    // Cyclic, by blocks (rader_cyclic.cpp, rader_cyclic.h).
    void make_cyclic_by_blocks(const std::stop_token& stop);
    static Bytes cyclic_by_blocks_bytes(std::int64_t n);
    template <class F>
    double cyclic_by_blocks(const double* x, std::int64_t stride, const std::stop_token& stop,
                            F& f) const;

    // Padded, in memory (rader_padded.cpp, rader_padded.h): `count`
    // sequences side by side, their sums of a into `sums`, over `parts`
    // threads; f(e, s, u, v) for sequence s.
    void make_padded_in_memory(const std::stop_token& stop);
    static Bytes padded_in_memory_bytes(std::int64_t n);
    template <class F>
    void padded_in_memory(const double* x, std::int64_t stride, std::int64_t count, double* sums,
                          int parts, const std::stop_token& stop, F& f) const;

    // Padded, by blocks (rader_padded.cpp, rader_padded.h).
    void make_padded_by_blocks(const std::stop_token& stop);
    static Bytes padded_by_blocks_bytes(std::int64_t n);
    template <class F>
    double padded_by_blocks(const double* x, std::int64_t stride, const std::stop_token& stop,
                            F& f) const;
    void shared_lag_fixes(const double* x, std::int64_t stride, const double* last, double* fix_re,
                          double* fix_im) const;

    std::int64_t n_, half_;  // half_ = N/2
    std::int64_t generator_, inverse_generator_;
    Path path_;
    std::unique_ptr<RealFourStep> four_step_;  // the paths by blocks
    // The transform of h = Re b + Im b divided by 2N: k <= N/2 for FFTW's
    // layout, or the four-step transform's spectrum. Padded: those of Re b
    // and Im b by lag, divided by L.
    FftwArray<fftw_complex> kernel_;
    FftwArray<fftw_complex> imaginary_kernel_;
    std::vector<double> lag_fix_re_, lag_fix_im_;  // see shared_lag_fixes
    fftw_plan forward_ = nullptr;                  // in memory: length N, or L
    fftw_plan backward_ = nullptr;
};
