#include "analysis/unit_roots.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// e^(-2 pi i e / period), the angle folded into [0, pi/4] first so that the
// sine and cosine are taken where they are most accurate.
void root(std::int64_t e, std::int64_t period, double& re, double& im) {
    // Octant of e / period, by exact integer comparisons.
    const std::int64_t e8 = e * 8;
    const auto octant = static_cast<int>(e8 / period);
    std::int64_t r = e8 - octant * period;  // angle within the octant, in period/8 units
    const bool mirrored = octant % 2 == 1;
    if (mirrored) r = period - r;
    const double t = std::numbers::pi / 4 * static_cast<double>(r) / static_cast<double>(period);
    double c = std::cos(t), s = std::sin(t);  // of the angle within the octant
    if (mirrored) std::swap(c, s);
    // Rotate by the octant's multiple of pi/4 (only quarter turns and a swap).
    double x = c, y = s;  // angle in the first quarter: octant 0 or 1
    switch (octant / 2) {
        case 0:
            break;
        case 1:
            x = -s, y = c;
            break;
        case 2:
            x = -c, y = -s;
            break;
        default:
            x = s, y = -c;
            break;
    }
    re = x;
    im = -y;
}

}  // namespace

UnitRoots::UnitRoots(std::int64_t period) : period_(period) {
    if (period < 1 || period > (std::int64_t{1} << 40)) throw std::invalid_argument("UnitRoots");
    block_ = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(period))));
    inverse_block_ = 1.0 / static_cast<double>(block_);
    const std::int64_t blocks = period / block_ + 2;
    low_.resize(static_cast<std::size_t>(2 * block_));
    high_.resize(static_cast<std::size_t>(2 * blocks));
    for (std::int64_t i = 0; i < block_; ++i)
        root(i % period, period, low_[2 * i], low_[2 * i + 1]);
    for (std::int64_t i = 0; i < blocks; ++i)
        root((i * block_) % period, period, high_[2 * i], high_[2 * i + 1]);
}
