#pragma once
// The passes over a transform's output that turn it into a normalised
// magnitude spectrum.
#include <cstdint>

// out[k] := |z_k| = sqrt(z[2k]^2 + z[2k+1]^2) for k < count, z holding count
// complex values (re, im). Returns the first k of the largest magnitude (0
// when count is 0).
std::int64_t complex_magnitudes(const double* z, double* out, std::int64_t count);

// v[k] := min(v[k] * scale, 1) for k < count.
void scale_at_most_one(double* v, std::int64_t count, double scale);

// The first k of the largest v[k], k < count (0 when count is 0); a NaN never wins.
std::int64_t first_largest(const double* v, std::int64_t count);
