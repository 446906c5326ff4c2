// The primary display's scale factor as Windows' display settings show it.
#include <windows.h>
// windows.h first: the scaling header relies on its types.
#include <shellscalingapi.h>

#include "platform/display_scale.h"

std::optional<double> system_display_scale() {
    const DEVICE_SCALE_FACTOR factor = GetScaleFactorForDevice(DEVICE_PRIMARY);
    if (factor == DEVICE_SCALE_FACTOR_INVALID) return std::nullopt;
    return static_cast<int>(factor) / 100.0;
}
