/*
 * Computes the DFT of real samples of an odd prime length through one of four paths, chosen from n
 * at construction and followed by the later calls. The path's code hands an output index e with a
 * pair (u, v) to a small functor, which adds x_0 and writes the slot of e or, by conjugate
 * symmetry, of n - e. Bin 0 comes back separately as a sum and is stored after the pass.
 * Magnitudes, a half spectrum and a batch of half spectra thus differ mainly in their functor.
 */
#include "analysis/rader.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/four_step.h"
#include "analysis/magnitude_passes.h"
#include "analysis/rader_cyclic.h"
#include "analysis/rader_padded.h"
#include "analysis/rader_residues.h"
#include "platform/parallel.h"

using namespace rader_detail;

RaderDft::RaderDft(std::int64_t n, const std::stop_token& stop)
    : n_(n), half_((n - 1) / 2), path_(rader_path_for(n)) {
    if (n < 3 || n % 2 == 0) throw std::invalid_argument("RaderDft");
    if (n > std::numeric_limits<int>::max()) throw std::length_error("transform too long");
    const Residues mod(n);
    generator_ = generator_of(n);
    // By Fermat's little theorem g^(n-2) is the inverse of g modulo n, which needs n prime: for n
    // = 7 and g = 3, 3^5 = 243 leaves 5, and 3 * 5 = 15 leaves 1.
    inverse_generator_ = mod.pow(generator_, n - 2);
    switch (path_) {
        case Path::cyclic_in_memory:
            make_cyclic_in_memory(stop);
            break;
        case Path::cyclic_by_blocks:
            make_cyclic_by_blocks(stop);
            break;
        case Path::padded_in_memory:
            make_padded_in_memory(stop);
            break;
        case Path::padded_by_blocks:
            make_padded_by_blocks(stop);
            break;
    }
}

RaderDft::~RaderDft() {
    retire_plan(forward_);
    retire_plan(backward_);
}

RaderDft::Bytes RaderDft::bytes_of(std::int64_t n) {
    // Asks the same rader_path_for as the constructor, so the figures are for the path that an
    // object of length n would take.
    switch (rader_path_for(n)) {
        case Path::cyclic_in_memory:
            return cyclic_in_memory_bytes(n);
        case Path::cyclic_by_blocks:
            return cyclic_by_blocks_bytes(n);
        case Path::padded_in_memory:
            return padded_in_memory_bytes(n);
        case Path::padded_by_blocks:
            return padded_by_blocks_bytes(n);
    }
    return {};
}

// Returns the value of bin 0, which the callers store themselves; the other outputs reach them
// through f.
template <class F>
double RaderDft::for_each_output(const double* x, std::int64_t stride, const std::stop_token& stop,
                                 F& f) const {
    switch (path_) {
        case Path::cyclic_in_memory:
            return cyclic_in_memory(x, stride, stop, f);
        case Path::cyclic_by_blocks:
            return cyclic_by_blocks(x, stride, stop, f);
        case Path::padded_in_memory: {
            // One sequence of the batches'.
            double sum = 0.0;
            // The batch code also passes the index of the sequence, which tells nothing when there
            // is just one, so this adapter drops it.
            struct One {
                F& f;
                void operator()(std::int64_t e, std::int64_t, double u, double v) { f(e, u, v); }
            } one{f};
            padded_in_memory(x, stride, 1, &sum, 1, stop, one);
            return sum;
        }
        case Path::padded_by_blocks:
            return padded_by_blocks(x, stride, stop, f);
    }
    return 0.0;
}

namespace {

// X_e = x_0 + u + iv and X_(n-e) its conjugate: one magnitude for both.
// Called from several threads at once for different e.
struct MagnitudesOut {
    double x0;
    std::int64_t n, half;
    double* out;

    // The magnitude apart from its place, for callers that take many at once.
    double magnitude(double u, double v) const {
        const double re = x0 + u;
        return std::sqrt(re * re + v * v);
    }
    // Folds the upper half onto the lower: for n = 7 half is 3, so e = 5 goes to slot 2.
    void put(std::int64_t e, double m) const { out[e <= half ? e : n - e] = m; }
    void operator()(std::int64_t e, double u, double v) const { put(e, magnitude(u, v)); }
};

// Unlike a magnitude, a complex value changes when folded: for n = 7, e = 5 is stored in y[2] with
// -v as its imaginary part.
struct HalfSpectrumOut {
    double x0;
    std::int64_t n, half;
    fftw_complex* y;

    void operator()(std::int64_t e, double u, double v) const {
        if (e <= half) {
            y[e][0] = x0 + u;
            y[e][1] = v;
        } else {
            y[n - e][0] = x0 + u;
            y[n - e][1] = -v;
        }
    }
};

}  // namespace

std::int64_t RaderDft::magnitudes(std::span<const double> x, std::span<double> out,
                                  std::stop_token stop) const {
    if (static_cast<std::int64_t>(x.size()) != n_ ||
        static_cast<std::int64_t>(out.size()) != n_ / 2 + 1)
        throw std::invalid_argument("RaderDft::magnitudes: sizes");
    MagnitudesOut m{x[0], n_, half_, out.data()};
    const double sum = for_each_output(x.data(), 1, stop, m);
    // Must precede the search, which covers bin 0 too; among equal magnitudes the lowest index is
    // returned.
    out[0] = std::abs(sum);
    return first_largest(out.data(), half_ + 1);
}

void RaderDft::half_spectra(const double* x, std::int64_t stride, std::int64_t count,
                            fftw_complex* y, std::int64_t y_stride, std::stop_token stop) const {
    // The upper bound on count keeps the sequences within sums, an array of fixed size on the
    // stack.
    if (!batches() || count < 1 || count > kMaxBatch)
        throw std::invalid_argument("RaderDft::half_spectra");
    double sums[kMaxBatch];
    struct Out {
        const double* x;
        std::int64_t n, half;
        fftw_complex* y;
        std::int64_t y_stride;

        std::int64_t slot(std::int64_t e) const { return e <= half ? e : n - e; }
        void operator()(std::int64_t e, std::int64_t s, double u, double v) const {
            // The sequences are interleaved within each bin: for n = 7, y_stride = 4, e = 5 and s
            // = 1, slot 2 gives y[9]. So y_stride must be at least count, or the bins of different
            // sequences would overlap.
            fftw_complex& z = y[slot(e) * y_stride + s];
            z[0] = x[s] + u;
            z[1] = e <= half ? v : -v;
        }
    } out{x, n_, n_ / 2, y, y_stride};
    // Large batches are split over the cores: their transforms, and the
    // gathering and scattering of their samples, which wait on the memory.
    const int parts = parts_for_pass(count * padded_length(n_));
    padded_in_memory(x, stride, count, sums, parts, stop, out);
    for (std::int64_t s = 0; s < count; ++s) {
        y[s][0] = sums[s];
        y[s][1] = 0.0;
    }
}

// Raw pointers carry no sizes to check: x must reach n samples, stride apart, and y must hold
// half_ + 1 values.
void RaderDft::half_spectrum(const double* x, std::int64_t stride, fftw_complex* y,
                             std::stop_token stop) const {
    HalfSpectrumOut h{x[0], n_, half_, y};
    y[0][0] = for_each_output(x, stride, stop, h);
    y[0][1] = 0.0;
}
