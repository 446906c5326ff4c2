/*
 * Changes the rate of interleaved sound through its spectrum, one channel at a time. Each channel
 * is mirrored into a block of n samples, transformed, low-pass filtered in place, then transformed
 * back at length m, and the start of the result is kept. Arrays and FFTW plans stay in a
 * per-thread cache, which has to be prepared for both lengths before use.
 */
#include "support/server_resampler.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <numeric>

#include "analysis/fftw_support.h"

namespace {

// The least n >= least whose prime factors are 2, 3, 5 and 7: a length FFTW
// transforms quickly.
std::int64_t smooth_at_least(std::int64_t least) {
    // Starting from at least 1 matters: 0 is divisible by every p, so the inner loop would never
    // end. For 11 the answer is 12.
    for (std::int64_t n = std::max<std::int64_t>(1, least);; ++n) {
        std::int64_t m = n;
        for (const int p : {2, 3, 5, 7})
            while (m % p == 0) m /= p;
        if (m == 1) return n;
    }
}

struct Transforms {
    std::int64_t n = 0, m = 0;
    double* x = nullptr;
    double* y = nullptr;
    fftw_complex* spectrum = nullptr;
    fftw_plan forward = nullptr, backward = nullptr;

    void prepare(std::int64_t in, std::int64_t out) {
        if (in == n && out == m) return;
        release();
        n = in;
        m = out;
        x = fftw_alloc_real(std::size_t(n));
        y = fftw_alloc_real(std::size_t(m));
        spectrum = fftw_alloc_complex(std::size_t(std::max(n, m) / 2 + 1));
        // FFTW's planner is not thread-safe, so plans are made and destroyed under the shared
        // mutex; executing them needs no lock.
        std::lock_guard lock(fftw_planner_mutex());
        forward = fftw_plan_dft_r2c_1d(int(n), x, spectrum, FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_1d(int(m), spectrum, y, FFTW_ESTIMATE);
    }
    void release() {
        if (forward) {
            std::lock_guard lock(fftw_planner_mutex());
            fftw_destroy_plan(forward);
            fftw_destroy_plan(backward);
        }
        fftw_free(x);
        fftw_free(y);
        fftw_free(spectrum);
        forward = backward = nullptr;
        x = y = nullptr;
        spectrum = nullptr;
    }
    ~Transforms() { release(); }
};

}  // namespace

std::vector<float> resample_like_a_server(const std::vector<float>& interleaved, int channels,
                                          int from, int to) {
    const std::int64_t frames = std::int64_t(interleaved.size()) / channels;
    if (from == to || frames == 0) return interleaved;
    const std::int64_t g = std::gcd(from, to);
    const std::int64_t up = to / g, down = from / g;
    // The channel, then the channel backwards, then its first value: a
    // periodic whole with no jump, so that its ends don't ring.
    const std::int64_t n = down * smooth_at_least((2 * frames + down - 1) / down);
    // Exact, as n is a multiple of down. For 44100 frames from 44100 to 48000 Hz: up 160, down
    // 147, n 88200, m 96000, out_frames 48000.
    const std::int64_t m = n / down * up;
    const std::int64_t out_frames = frames * up / down;
    // The arrays and plans of the last call are kept for the next of the
    // same lengths: a test set resamples many recordings of a few lengths.
    thread_local Transforms t;
    t.prepare(n, m);
    double* x = t.x;
    double* y = t.y;
    fftw_complex* spectrum = t.spectrum;
    const double nyquist = 0.5 * std::min(from, to), pass = 0.91 * nyquist;
    std::vector<float> out(std::size_t(out_frames * channels));
    for (int c = 0; c < channels; ++c) {
        for (std::int64_t i = 0; i < n; ++i) {
            // With 3 frames and n = 8, the frames read are 0 1 2 2 1 0 0 0.
            const std::int64_t k = i < frames ? i : i < 2 * frames ? 2 * frames - 1 - i : 0;
            x[i] = interleaved[std::size_t(k * channels + c)];
        }
        fftw_execute(t.forward);
        const std::int64_t bins = std::min(n, m) / 2 + 1;
        for (std::int64_t k = 0; k < m / 2 + 1; ++k) {
            // from / n equals to / m, so bin k is the same frequency at both lengths and can stay
            // in its place.
            const double f = double(k) * from / double(n);
            double gain = 0.0;
            // When the rate goes up, the forward transform leaves the bins past n / 2 unwritten;
            // their gain of 0 clears them.
            if (k < bins && f < nyquist)
                gain =
                    f <= pass
                        ? 1.0
                        : 0.5 * (1.0 + std::cos(std::numbers::pi * (f - pass) / (nyquist - pass)));
            // FFTW doesn't normalise: the forward sums ran over n samples, so n, not m, restores
            // the level.
            gain /= double(n);
            if (gain == 0.0) {
                spectrum[k][0] = spectrum[k][1] = 0.0;
            } else {
                spectrum[k][0] *= gain;
                spectrum[k][1] *= gain;
            }
        }
        fftw_execute(t.backward);
        for (std::int64_t i = 0; i < out_frames; ++i)
            out[std::size_t(i * channels + c)] = float(y[i]);
    }
    return out;
}
