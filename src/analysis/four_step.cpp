#include "analysis/four_step.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "analysis/dft_lengths.h"
#include "platform/parallel.h"

namespace {

// How far ahead the rows of the spectrum are fetched when read by columns.
constexpr std::int64_t kRowsAhead = 8;

// Rows transformed together: about 512 KiB of them (half a core's second
// level cache), at least one.
std::int64_t row_block(std::int64_t a) { return std::clamp<std::int64_t>((1 << 15) / a, 1, 16); }

std::vector<std::int64_t> divisors_of(std::int64_t n) {
    std::vector<std::int64_t> d = {1};
    std::int64_t m = n;
    for (std::int64_t f = 2; f * f <= m || m > 1; ++f) {
        if (f * f > m) f = m;  // what is left is prime
        int times = 0;
        while (m % f == 0) {
            m /= f;
            ++times;
        }
        const std::size_t before = d.size();
        std::int64_t power = 1;
        for (int t = 0; t < times; ++t) {
            power *= f;
            for (std::size_t i = 0; i < before; ++i) d.push_back(d[i] * power);
        }
    }
    return d;
}

// The twiddles W^((j1 + b) k1) of one k1 over a block, as W^(j1 k1) times
// W^(b k1) from a table: eight products that don't wait on each other, where
// a chain of them did (its latency cost as much as the column transforms).
struct Twiddles {
    double re[RealFourStep::kBlock], im[RealFourStep::kBlock];
    Twiddles(const UnitRoots& roots, std::int64_t base, const double* steps, std::int64_t count) {
        double br, bi;
        roots.at(base, br, bi);
        for (std::int64_t b = 0; b < count; ++b) {
            const double sr = steps[2 * b], si = steps[2 * b + 1];
            re[b] = br * sr - bi * si;
            im[b] = br * si + bi * sr;
        }
    }
};

}  // namespace

std::int64_t RealFourStep::column_length_for(std::int64_t n) {
    // A block of eight columns weighs about as much as as many rows.
    const double target = std::sqrt(static_cast<double>(n));
    std::int64_t best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::int64_t p : divisors_of(n)) {
        if (p < 2 || n / p < 2 || (n % 2 == 0 && p % 2 != 0)) continue;
        const double distance = std::abs(std::log(static_cast<double>(p) / target));
        if (distance < best_distance) {
            best_distance = distance;
            best = p;
        }
    }
    if (best == 0) throw std::invalid_argument("RealFourStep: no factors");
    return best;
}

std::size_t RealFourStep::spectrum_bytes(std::int64_t n) {
    const std::int64_t p = column_length_for(n);
    return static_cast<std::size_t>((p / 2 + 1) * (n / p)) * sizeof(fftw_complex);
}

std::size_t RealFourStep::block_bytes(std::int64_t n) {
    const std::int64_t p = column_length_for(n);
    const std::int64_t a = n / p;
    return static_cast<std::size_t>(kMaxParallelParts) *
           (static_cast<std::size_t>(kBlock) *
                (static_cast<std::size_t>(p) * sizeof(double) +
                 static_cast<std::size_t>(p / 2 + 1) * sizeof(fftw_complex)) +
            static_cast<std::size_t>(row_block(a) * a) * sizeof(fftw_complex));
}

RealFourStep::RealFourStep(std::int64_t n) : n_(n), a_(0), p_(column_length_for(n)), twiddles_(n) {
    if (n > std::numeric_limits<int>::max()) throw std::length_error("transform too long");
    a_ = n_ / p_;
    steps_.resize(static_cast<std::size_t>(2 * kBlock * rows()));
    for (std::int64_t k1 = 0; k1 < rows(); ++k1)
        for (std::int64_t b = 0; b < kBlock; ++b) {
            const auto i = static_cast<std::size_t>(2 * (kBlock * k1 + b));
            twiddles_.at(b * k1 % n_, steps_[i], steps_[i + 1]);
        }
    const int p = static_cast<int>(p_), a = static_cast<int>(a_);
    const std::int64_t rb = row_block(a_);
    // Planned on arrays of the sizes used; executed on this thread's scratch
    // (FFTW's arrays, so aligned alike) and on the caller's spectrum.
    auto reals = fftw_array<double>(static_cast<std::size_t>(p_ * kBlock));
    auto complexes = fftw_array<fftw_complex>(static_cast<std::size_t>((p_ / 2 + 1) * kBlock));
    auto row_array = fftw_array<fftw_complex>(static_cast<std::size_t>(a_ * rb));
    auto row_out = fftw_array<fftw_complex>(static_cast<std::size_t>(a_ * rb));
    // Rows of odd length start at every other alignment.
    // Out of place, the input is thrown away after: it may be overwritten.
    const unsigned row_flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT | (a_ % 2 ? FFTW_UNALIGNED : 0u);
    const int counts[2] = {static_cast<int>(kBlock), static_cast<int>(a_ % kBlock)};
    const int row_counts[2] = {static_cast<int>(rb), static_cast<int>((p_ / 2 + 1) % rb)};
    {
        const auto lock = planner_lock();
        for (int i = 0; i < 2; ++i) {
            if (counts[i] > 0) {
                columns_forward_[i] =
                    fftw_plan_many_dft_r2c(1, &p, counts[i], reals.get(), nullptr, 1, p,
                                           complexes.get(), nullptr, 1, p / 2 + 1, FFTW_ESTIMATE);
                columns_backward_[i] =
                    fftw_plan_many_dft_c2r(1, &p, counts[i], complexes.get(), nullptr, 1, p / 2 + 1,
                                           reals.get(), nullptr, 1, p, FFTW_ESTIMATE);
            }
            if (row_counts[i] > 0) {
                rows_forward_[i] =
                    fftw_plan_many_dft(1, &a, row_counts[i], row_array.get(), nullptr, 1, a,
                                       row_out.get(), nullptr, 1, a, FFTW_FORWARD, row_flags);
                rows_backward_[i] =
                    fftw_plan_many_dft(1, &a, row_counts[i], row_out.get(), nullptr, 1, a,
                                       row_array.get(), nullptr, 1, a, FFTW_BACKWARD, row_flags);
            }
        }
    }
    if (!columns_forward_[0] || !columns_backward_[0] || !rows_forward_[0] || !rows_backward_[0]) {
        release_plans();
        throw std::runtime_error("FFTW plan");
    }
}

RealFourStep::~RealFourStep() { release_plans(); }

void RealFourStep::release_plans() {
    for (fftw_plan* plans : {columns_forward_, columns_backward_, rows_forward_, rows_backward_})
        for (int i = 0; i < 2; ++i) {
            retire_plan(plans[i]);
            plans[i] = nullptr;
        }
}

// Each pass is split into runs of blocks, one a part, in each part's own
// thread's scratch.
template <class Body>
void RealFourStep::column_blocks(const Body& body, const std::stop_token& stop) const {
    const int parts = parts_for_pass(n_);
    run_in_parts(parts, [&](int part) {
        Workspace& ws = workspace();
        double* reals = ws.block_reals.get(static_cast<std::size_t>(p_ * kBlock));
        fftw_complex* y = ws.block_complexes.get(static_cast<std::size_t>(rows() * kBlock));
        const auto [first, last] = part_blocks(a_, kBlock, part, parts);
        for (std::int64_t j1 = first; j1 < last; j1 += kBlock) {
            body(j1, std::min(kBlock, a_ - j1), reals, y);
            throw_if_stopped(stop);
        }
    });
}

void RealFourStep::forward_columns(const Columns& load, fftw_complex* spectrum,
                                   const std::stop_token& stop) const {
    column_blocks(
        [&](std::int64_t j1, std::int64_t count, double* in, fftw_complex* y) {
            load(j1, count, in);
            fftw_execute_dft_r2c(columns_forward_[count == kBlock ? 0 : 1], in, y);
            std::int64_t base = 0;  // j1 k1 mod n
            const std::int64_t r = rows();
            for (std::int64_t k1 = 0; k1 < r; ++k1) {
                const Twiddles w(twiddles_, base, &steps_[2 * kBlock * k1], count);
                const fftw_complex* from = y + k1;  // column b at from[b r]
                fftw_complex* to = spectrum + k1 * a_ + j1;
                for (std::int64_t b = 0; b < count; ++b) {
                    to[b][0] = from[b * r][0] * w.re[b] - from[b * r][1] * w.im[b];
                    to[b][1] = from[b * r][0] * w.im[b] + from[b * r][1] * w.re[b];
                }
                base += j1;
                if (base >= n_) base -= n_;
            }
        },
        stop);
}

void RealFourStep::transform_rows(fftw_complex* spectrum, const Rows& visit, bool and_back,
                                  const std::stop_token& stop) const {
    rows_pass(spectrum, visit, and_back ? Then::invert : Then::keep, stop);
}

// Each block of rows is transformed out of place, into the part's own array:
// in place, FFTW's plans copy the rows into buffers they allocate at each
// call, which is slower and, from a second thread, held 2 MB more at the peak.
void RealFourStep::rows_pass(fftw_complex* spectrum, const Rows& visit, Then then,
                             const std::stop_token& stop) const {
    const std::int64_t rb = row_block(a_);
    const int parts = parts_for_pass(n_);
    run_in_parts(parts, [&](int part) {
        fftw_complex* rows = workspace().block_rows.get(static_cast<std::size_t>(rb * a_));
        const auto [first, last] = part_blocks(this->rows(), rb, part, parts);
        for (std::int64_t r = first; r < last; r += rb) {
            const std::int64_t count = std::min(rb, this->rows() - r);
            const int which = count == rb ? 0 : 1;
            fftw_complex* block = spectrum + r * a_;
            fftw_execute_dft(rows_forward_[which], block, rows);
            if (visit) visit(r, count, rows);
            if (then == Then::invert)
                fftw_execute_dft(rows_backward_[which], rows, block);
            else if (then == Then::keep)
                std::copy_n(&rows[0][0], 2 * count * a_, &block[0][0]);
            throw_if_stopped(stop);
        }
    });
}

void RealFourStep::backward_columns(fftw_complex* spectrum, const Columns& store,
                                    const std::stop_token& stop) const {
    column_blocks(
        [&](std::int64_t j1, std::int64_t count, double* out, fftw_complex* y) {
            std::int64_t base = 0;
            const std::int64_t r = rows();
            for (std::int64_t k1 = 0; k1 < r; ++k1) {
                const Twiddles w(twiddles_, base, &steps_[2 * kBlock * k1], count);
                const fftw_complex* from = spectrum + k1 * a_ + j1;
                fftw_complex* to = y + k1;
                // Rows a apart defeat the hardware's prefetching: waiting on
                // each row made this loop cost more than the transforms.
                if (k1 + kRowsAhead < r) {
                    __builtin_prefetch(from + kRowsAhead * a_);
                    __builtin_prefetch(from + kRowsAhead * a_ + count - 1);
                }
                for (std::int64_t b = 0; b < count; ++b) {
                    // Times the conjugate twiddle.
                    to[b * r][0] = from[b][0] * w.re[b] + from[b][1] * w.im[b];
                    to[b * r][1] = from[b][1] * w.re[b] - from[b][0] * w.im[b];
                }
                base += j1;
                if (base >= n_) base -= n_;
            }
            fftw_execute_dft_c2r(columns_backward_[count == kBlock ? 0 : 1], y, out);
            store(j1, count, out);
        },
        stop);
}

void RealFourStep::forward(const double* x, fftw_complex* spectrum, const std::stop_token& stop,
                           const Rows& visit) const {
    const std::int64_t a = a_, p = p_;
    forward_columns(
        [x, a, p](std::int64_t first, std::int64_t count, double* block) {
            for (std::int64_t j2 = 0; j2 < p; ++j2) {
                const double* row = x + first + a * j2;
                if (j2 + kRowsAhead < p) __builtin_prefetch(row + kRowsAhead * a);
                for (std::int64_t b = 0; b < count; ++b) block[b * p + j2] = row[b];
            }
        },
        spectrum, stop);
    rows_pass(spectrum, visit, visit ? Then::drop : Then::keep, stop);
}
