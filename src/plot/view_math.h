// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Arithmetic of the toolbar's pan and zoom on one linear axis. A "fraction" is a
// pointer motion divided by the axis length in pixels, positive towards higher values.

struct AxisLimits {
    double lower = 0.0;
    double upper = 0.0;
};

// Left-button pan: the view moves with the pointer by `fraction` of its width.
AxisLimits pannedLimits(AxisLimits atPress, double fraction);

// Right-button pan: stretches (fraction > 0) or compresses (fraction < 0) the view
// about `pivot`, the coordinate under the pointer at the press, by a factor 10^fraction.
AxisLimits stretchedLimits(AxisLimits atPress, double pivot, double fraction);

// Right-button zoom rectangle: the whole current view shrinks into [rectLower, rectUpper].
AxisLimits zoomedOutLimits(AxisLimits view, double rectLower, double rectUpper);
