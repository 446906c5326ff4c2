/*
 * Asks the input about one rate at a time, stopping at the first it accepts.
 */
#include "speed/acquisition_rate.h"

#include <algorithm>

std::optional<int> choose_acquisition_rate(int preferred, const std::vector<int>& supported,
                                           const std::function<bool(int)>& accepts_stereo) {
    if (preferred > 0 && accepts_stereo(preferred)) return preferred;
    std::vector<int> rates = supported;
    std::sort(rates.begin(), rates.end(), std::greater<>());
    // A positive `preferred` was already refused above, so it isn't asked again.
    for (int rate : rates)
        if (rate != preferred && rate > 0 && accepts_stereo(rate)) return rate;
    return std::nullopt;
}
