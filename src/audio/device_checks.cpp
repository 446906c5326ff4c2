/*
 * Asks the sound device which candidate rates its output accepts, and whether its default input
 * can serve as a microphone.
 */
#include "audio/device_checks.h"

#include <algorithm>

ProbedRates probe_sample_rates(AudioDevice& device) {
    ProbedRates result;
    for (const int rate : kCandidateSampleRates) {
        if (!device.is_output_rate_supported(rate)) continue;
        result.supported_samplerates.push_back(rate);
        result.str_supported_samplerates.push_back(std::to_string(rate));
    }
    // An empty list would make max_element return end(), which must not be dereferenced.
    if (result.supported_samplerates.empty()) {
        result.supported_samplerates.push_back(kFallbackProbedRate);
        result.str_supported_samplerates.push_back(std::to_string(kFallbackProbedRate));
    }
    // The last rate accepted need not be the largest: after 44100 comes 32000, and the answer is
    // still 44100.
    result.frequence_acquisition =
        *std::max_element(result.supported_samplerates.begin(), result.supported_samplerates.end());
    return result;
}

bool test_microphone(AudioDevice& device, double& latence) {
    device.refresh();  // refused while a stream runs: the devices are known then
    const std::optional<InputInfo> input = device.default_input();
    if (!input || input->max_input_channels < 1) return false;
    latence = input->default_high_input_latency;
    return true;
}
