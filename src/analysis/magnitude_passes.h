#pragma once
// The passes over a transform's output that turn it into a normalised
// magnitude spectrum, vectorised where the processor allows.
#include <cstdint>
#include <vector>

// out[k] := |z_k| = sqrt(z[2k]^2 + z[2k+1]^2) for k < count, z holding count
// complex values (re, im) aligned on 16 bytes. Returns the first k of the
// largest magnitude (0 when count is 0).
std::int64_t complex_magnitudes(const double* z, double* out, std::int64_t count);

// Every implementation of complex_magnitudes that this processor can run, the
// one in use first (for tests).
using ComplexMagnitudesFn = std::int64_t (*)(const double*, double*, std::int64_t);
std::vector<ComplexMagnitudesFn> complex_magnitudes_variants();

// v[k] := min(v[k] * scale, 1) for k < count.
void scale_at_most_one(double* v, std::int64_t count, double scale);
