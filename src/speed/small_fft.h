#pragma once
// A complex Fourier transform of a power-of-two length, in place: enough for
// the few milliseconds around a clap that the arrival detector compares, with
// no planner and no lock.
#include <complex>
#include <vector>

// Forward (e^{-i...}) unless `inverse`; the inverse is not scaled. The size of
// `x` must be a power of two.
void small_fft(std::vector<std::complex<double>>& x, bool inverse = false);
