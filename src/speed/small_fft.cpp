/*
 * Radix-2 transform: the values are put in bit-reversed order, then combined in blocks of 2, 4, 8
 * and so on up to the whole length.
 */
#include "speed/small_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

void small_fft(std::vector<std::complex<double>>& x, bool inverse) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // Adds one to j from its top bit down: for n = 8, j runs 4, 2, 6, 1, 5, 3, 7.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Without i < j, each pair would be swapped twice and end where it began.
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}
