#pragma once
// The Δt read on the speed graph, whose horizontal axis counts samples.
#include <string>

// |to − from| sample positions at `rate` Hz, in seconds rounded to six decimals.
double delta_t_seconds(double from, double to, int rate);
// "Δt = 0.002920 s": the value above written with exactly six decimals.
std::string delta_t_text(double from, double to, int rate);
