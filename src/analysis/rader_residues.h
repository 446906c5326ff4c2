#pragma once
// The index arithmetic of Rader's algorithm: residues modulo the prime length,
// its generator, and walks along the powers of a residue.
#include <cstdint>
#include <stop_token>
#include <vector>

#include "analysis/fftw_support.h"

namespace rader_detail {

// Arithmetic modulo n < 2^31 without a division: the quotient estimated in
// floating point is off by at most one.
class Residues {
public:
    explicit Residues(std::int64_t n) : n_(n), inverse_(1.0 / static_cast<double>(n)) {}

    std::int64_t mul(std::int64_t a, std::int64_t b) const {
        const auto q =
            static_cast<std::int64_t>(static_cast<double>(a) * static_cast<double>(b) * inverse_);
        std::int64_t r = a * b - q * n_;
        if (r < 0) r += n_;
        if (r >= n_) r -= n_;
        return r;
    }
    std::int64_t pow(std::int64_t a, std::int64_t e) const {
        std::int64_t r = 1 % n_;
        for (; e > 0; e >>= 1, a = mul(a, a))
            if (e & 1) r = mul(r, a);
        return r;
    }

private:
    std::int64_t n_;
    double inverse_;
};

// Smallest generator of the nonzero residues mod the prime n.
inline std::int64_t generator_of(std::int64_t n) {
    std::vector<std::int64_t> factors;  // distinct primes of n - 1
    std::int64_t m = n - 1;
    for (std::int64_t f = 2; f * f <= m; ++f) {
        if (m % f) continue;
        factors.push_back(f);
        while (m % f == 0) m /= f;
    }
    if (m > 1) factors.push_back(m);
    const Residues mod(n);
    for (std::int64_t g = 2; g < n; ++g) {
        bool generates = true;
        for (std::int64_t f : factors) generates = generates && mod.pow(g, (n - 1) / f) != 1;
        if (generates) return g;
    }
    return 1;  // n = 2
}

// Successive powers of a residue, walked in kLanes interleaved chains so that
// the multiplications don't wait on each other.
class PowerWalk {
public:
    static constexpr int kLanes = 8;
    static constexpr int kRoundsAhead = 4;  // far enough for a miss in the caches

    // From base^first on.
    PowerWalk(const Residues& mod, std::int64_t base, std::int64_t first = 0)
        : mod_(mod), first_(first) {
        lane_[0] = mod.pow(base, first);
        for (int i = 1; i < kLanes; ++i) lane_[i] = mod.mul(lane_[i - 1], base);
        step_ = mod.pow(base, kLanes);
        further_ = mod.pow(step_, kRoundsAhead);
    }
    // Calls f(i, base^i) for i in [first, first + count), in order, and
    // ahead(base^i) kRoundsAhead + 1 rounds of lanes before.
    template <class F, class Ahead = void (*)(std::int64_t)>
    void run(
        std::int64_t count, const std::stop_token& stop, F f, Ahead ahead = [](std::int64_t) {}) {
        std::int64_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            for (int l = 0; l < kLanes; ++l) {
                f(first_ + i + l, lane_[l]);
                lane_[l] = mod_.mul(lane_[l], step_);
                ahead(mod_.mul(lane_[l], further_));
            }
            if ((i & (kStopCheckBlock - 1)) == 0) throw_if_stopped(stop);
        }
        for (int l = 0; i < count; ++i, ++l) f(first_ + i, lane_[l]);
    }

private:
    const Residues& mod_;
    std::int64_t first_;
    std::int64_t lane_[kLanes];
    std::int64_t step_ = 1;
    std::int64_t further_ = 1;  // step^kRoundsAhead
};

// The residues g^(first + b + a j2) for the columns b of a block, row j2 after
// row, and, when asked (`ahead`), the same kAhead rows further on, for reads:
// what lies there is fetched early, since the permuted samples lie anywhere in
// memory. (Writes to such places gain nothing from it.) The chains then run
// kAhead rows ahead and keep the rows between: one product per residue.
class ColumnChains {
public:
    static constexpr std::int64_t kAhead = 4;

    // step = g^a.
    ColumnChains(const Residues& mod, std::int64_t g, std::int64_t step, std::int64_t first,
                 std::int64_t count, bool ahead = false)
        : mod_(mod), step_(step), count_(count), rows_(ahead ? kAhead : 0) {
        for (std::int64_t b = 0; b < count; ++b) {
            std::int64_t e = mod.pow(g, first + b);
            for (std::int64_t r = 0; r < rows_; ++r, e = mod.mul(e, step)) kept_[r][b] = e;
            chain_[b] = e;
        }
    }
    std::int64_t now(std::int64_t b) const { return rows_ ? kept_[row_][b] : chain_[b]; }
    std::int64_t later(std::int64_t b) const { return chain_[b]; }
    void next() {
        if (rows_) {
            for (std::int64_t b = 0; b < count_; ++b) kept_[row_][b] = chain_[b];
            row_ = row_ + 1 == rows_ ? 0 : row_ + 1;
        }
        for (std::int64_t b = 0; b < count_; ++b) chain_[b] = mod_.mul(chain_[b], step_);
    }

private:
    const Residues& mod_;
    std::int64_t step_, count_, rows_, row_ = 0;
    std::int64_t chain_[8];
    std::int64_t kept_[kAhead][8];
};

}  // namespace rader_detail
