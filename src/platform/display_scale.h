#pragma once
// The scale factor that the system applies to the primary display (1.25 at
// 125 %), read once at start.
#include <optional>

// Windows: GetScaleFactorForDevice of the primary display, divided by 100.
// Elsewhere nothing: the toolkit's own device pixel ratio is the scale.
std::optional<double> system_display_scale();
