// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>

// Positions of uniformly spaced points: point i lies at x0 + i * num / den.
// A sound at rate fs is {0, 1, fs} (sample i at i / fs exactly); a spectrum of n
// samples at fs is {0, fs, n} (bin k at k * fs / n exactly).
struct UniformGrid {
    double x0 = 0.0;
    double num = 1.0;
    double den = 1.0;

    double x(int64_t i) const { return x0 + static_cast<double>(i) * num / den; }
    // Fractional index of position x (inverse of x()).
    double index(double pos) const { return (pos - x0) * den / num; }
    double step() const { return num / den; }
    bool isValid() const {
        return std::isfinite(x0) && std::isfinite(num) && std::isfinite(den) && num > 0 && den > 0;
    }
};
