#include "analysis/magnitude_passes.h"

#include <algorithm>
#include <cmath>

// Plain loops: hand-vectorised versions saved under 5 % of a spectrum's time,
// the transform taking the rest.

std::int64_t complex_magnitudes(const double* z, double* out, std::int64_t count) {
    double best = -1.0;
    std::int64_t best_index = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        const double m = std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]);
        out[k] = m;
        if (m > best) {
            best = m;
            best_index = k;
        }
    }
    return best_index;
}

void scale_at_most_one(double* v, std::int64_t count, double scale) {
    for (std::int64_t k = 0; k < count; ++k) v[k] = std::min(v[k] * scale, 1.0);
}
