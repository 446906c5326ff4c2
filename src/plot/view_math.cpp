// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/view_math.h"

#include <cmath>

AxisLimits pannedLimits(AxisLimits atPress, double fraction) {
    // Both limits move against the pointer, so the width holds: 0 to 10 with fraction 0.2 becomes
    // -2 to 8.
    const double shift = fraction * (atPress.upper - atPress.lower);
    return {atPress.lower - shift, atPress.upper - shift};
}

AxisLimits stretchedLimits(AxisLimits atPress, double pivot, double fraction) {
    // Stretching the picture narrows the limits around the pivot.
    const double scale = std::pow(10.0, -fraction);
    return {pivot + scale * (atPress.lower - pivot), pivot + scale * (atPress.upper - pivot)};
}

AxisLimits zoomedOutLimits(AxisLimits view, double rectLower, double rectUpper) {
    const double width = rectUpper - rectLower;
    // Written negated so that a NaN width is refused too, along with an empty or reversed
    // rectangle.
    if (!(width > 0)) return view;
    const double factor = (view.upper - view.lower) / width;
    // View 0 to 10 into rectangle 4 to 6: factor 5, giving -20 to 30.
    return {view.lower - factor * (rectLower - view.lower),
            view.upper + factor * (view.upper - rectUpper)};
}
