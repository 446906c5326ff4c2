#pragma once
// e^(-2 pi i e / period) for whole e, from two tables of about sqrt(period)
// entries: one complex product per root instead of a sine and a cosine, to
// within a few units in the last place.
#include <cstdint>
#include <vector>

class UnitRoots {
public:
    explicit UnitRoots(std::int64_t period);

    std::int64_t period() const { return period_; }

    // Root number e, for 0 <= e < period, as (re, im).
    void at(std::int64_t e, double& re, double& im) const {
        // e / block by a multiplication, put right by at most one step.
        auto hi = static_cast<std::int64_t>(static_cast<double>(e) * inverse_block_);
        std::int64_t lo = e - hi * block_;
        if (lo < 0) {
            --hi;
            lo += block_;
        } else if (lo >= block_) {
            ++hi;
            lo -= block_;
        }
        const double ar = low_[2 * lo], ai = low_[2 * lo + 1];
        const double br = high_[2 * hi], bi = high_[2 * hi + 1];
        re = ar * br - ai * bi;
        im = ar * bi + ai * br;
    }

private:
    std::int64_t period_;
    std::int64_t block_;
    double inverse_block_;
    std::vector<double> low_;   // roots 0 .. block-1
    std::vector<double> high_;  // roots 0, block, 2 block, ...
};
