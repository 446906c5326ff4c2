/*
 * Computes a normalized magnitude spectrum, once the memory it needs has been promised. The length
 * and frequency step are set first, then the transform fills the magnitudes and returns the peak's
 * index, by whose value they are all scaled. Every failure leaves through one helper that empties
 * the magnitudes, so an empty result marks it. The replaceable memory query is the one state
 * shared between calls, and a mutex guards it.
 */
#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "analysis/fft_engine.h"
#include "analysis/magnitude_passes.h"
#include "platform/memory.h"
#include "platform/memory_promise.h"

namespace {

std::mutex query_mutex;
AvailableMemoryQuery memory_query;  // empty: the system's

std::optional<std::uint64_t> available_memory() {
    AvailableMemoryQuery query;
    {
        std::lock_guard lock(query_mutex);
        // Copied under the lock but called after its release, so a slow query holds up no other
        // thread and one that replaces itself can't deadlock.
        query = memory_query;
    }
    return query ? query() : available_memory_bytes();
}

}  // namespace

void set_spectrum_memory_query(AvailableMemoryQuery query) {
    std::lock_guard lock(query_mutex);
    memory_query = std::move(query);
}

std::uint64_t spectrum_memory_need(std::int64_t n) {
    if (n < 2) return 0;
    // A real input of n points has n / 2 + 1 distinct bins: 5 for n = 8, 3 for n = 5.
    const auto magnitudes = static_cast<std::uint64_t>(n / 2 + 1) * sizeof(double);
    return magnitudes + dft_memory_need(n);
}

double Spectrum::peak_frequency() const {
    if (empty() || all_zero || peak_bin < 0) return std::numeric_limits<double>::quiet_NaN();
    return frequency(peak_bin);
}

SpectrumStatus compute_spectrum(std::span<const double> samples, double samplerate, Spectrum& out,
                                std::string* error, std::stop_token stop) {
    const auto n = static_cast<std::int64_t>(samples.size());
    out.size = n;
    out.frequency_step = n > 0 ? samplerate / static_cast<double>(n) : 0.0;
    out.peak_bin = -1;
    out.all_zero = false;
    // The size and frequency step set above survive a failure; only the magnitudes are cleared.
    auto fail = [&](SpectrumStatus status, const char* why) {
        out.magnitudes.clear();
        if (error) *error = why;
        return status;
    };
    if (n < 2) return fail(SpectrumStatus::too_few_samples, "fewer than two samples");
    // A stop requested before the start ends here, before any memory is promised or allocated.
    if (stop.stop_requested()) return fail(SpectrumStatus::cancelled, "cancelled");
    // Promised for the whole computation: a reading or another spectrum
    // started meanwhile counts it as taken.
    MemoryPromise promise;
    if (!promise.ask(spectrum_memory_need(n), available_memory()))
        return fail(SpectrumStatus::too_large, "not enough memory available");
    try {
        out.magnitudes.resize(static_cast<std::size_t>(n / 2 + 1));
        const std::int64_t peak = real_dft_magnitudes(samples, out.magnitudes, stop);
        const double largest = out.magnitudes[static_cast<std::size_t>(peak)];
        if (largest > 0.0) {
            // The inverse stands for a division; the peak is set to exactly 1.
            scale_at_most_one(out.magnitudes.data(),
                              static_cast<std::int64_t>(out.magnitudes.size()), 1.0 / largest);
            // Multiplying by the inverse can miss 1 by a rounding: 49 * (1.0 / 49) gives
            // 0.9999999999999999.
            out.magnitudes[static_cast<std::size_t>(peak)] = 1.0;
            out.peak_bin = peak;
        } else {
            std::fill(out.magnitudes.begin(), out.magnitudes.end(),
                      std::numeric_limits<double>::quiet_NaN());  // 0/0
            out.all_zero = true;
        }
    } catch (const TransformCancelled&) {
        return fail(SpectrumStatus::cancelled, "cancelled");
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler must stay ahead of the
        // general one.
        return fail(SpectrumStatus::failed, "not enough memory");
    } catch (const std::exception& e) {
        return fail(SpectrumStatus::failed, e.what());
    }
    if (error) error->clear();
    return SpectrumStatus::ok;
}

// The status is dropped here, so a caller learns of a failure only through empty().
Spectrum compute_spectrum(std::span<const double> samples, double samplerate) {
    Spectrum s;
    compute_spectrum(samples, samplerate, s);
    return s;
}

// As long as the magnitudes, hence empty after a failure; 8 samples at 8000 Hz give 0, 1000, 2000,
// 3000 and 4000.
std::vector<double> spectrum_frequencies(const Spectrum& s) {
    std::vector<double> f(s.magnitudes.size());
    for (std::size_t k = 0; k < f.size(); ++k) f[k] = s.frequency(static_cast<std::int64_t>(k));
    return f;
}
