/*
 * Checks that a requested run lies within its shared samples, then hands compute_spectrum a view
 * of it; either way the result carries the generation and the run back to the caller.
 */
#include "analysis/spectrum_request.h"

#include <span>

SpectrumResult compute_spectrum_request(const SpectrumRequest& request, std::uint64_t generation,
                                        std::stop_token stop) {
    SpectrumResult r;
    r.generation = generation;
    r.first = request.first;
    r.count = request.count;
    const auto size = request.samples ? static_cast<std::int64_t>(request.samples->size()) : 0;
    // Subtracting avoids the overflow that first + count could cause. With 10 samples, first 8 and
    // count 3 fail, since 3 > 2.
    if (!request.samples || request.first < 0 || request.count < 0 || request.first > size ||
        request.count > size - request.first) {
        r.status = SpectrumStatus::failed;
        r.error = "run outside the samples";
        return r;
    }
    if (stop.stop_requested()) {
        r.status = SpectrumStatus::failed;
        r.error = "stopped";
        return r;
    }
    const std::span<const double> run(request.samples->data() + request.first,
                                      static_cast<std::size_t>(request.count));
    r.status = compute_spectrum(run, request.samplerate, r.spectrum, &r.error);
    return r;
}
