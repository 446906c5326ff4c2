#pragma once
// A spectrum asked for a run of samples of a shared signal, and its answer.
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "analysis/spectrum.h"

// Samples first .. first + count - 1 of a shared signal (never copied).
struct SpectrumRequest {
    std::shared_ptr<const std::vector<double>> samples;
    std::int64_t first = 0;
    std::int64_t count = 0;
    double samplerate = 0.0;
};

struct SpectrumResult {
    std::uint64_t generation = 0;  // grows with every request; newer is larger
    std::int64_t first = 0;        // the run the spectrum describes
    std::int64_t count = 0;
    SpectrumStatus status = SpectrumStatus::ok;
    Spectrum spectrum;  // empty unless status is ok; its frequency step is the request's
    std::string error;  // why the spectrum is empty, if it is
};

// Runs longer than this are worth waiting for the requests to settle before
// they start (a drag would otherwise start transforms nobody sees), and are
// abandoned rather than finished when a newer request comes.
inline constexpr std::int64_t kLongSpectrumRun = 2'000'000;

// The spectrum of the request's run; a run outside the samples fails. `stop`
// may cut a long computation short: the result then is not ok.
SpectrumResult compute_spectrum_request(const SpectrumRequest& request, std::uint64_t generation,
                                        std::stop_token stop = {});
