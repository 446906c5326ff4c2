#pragma once
// The system-wide recording level of the default microphone, on the scale the
// system's sound settings show (0 to 100 %). Windows: the default capture
// endpoint's master volume; Linux: the default source of the PulseAudio (or
// compatible) server; elsewhere nothing is done.
#include <optional>

// Sets the level to `percent` / 100 of full scale (clamped to 0..100). Returns
// false, silently, when there is no such device or server; never waits long.
bool set_microphone_level(int percent);

// The level now, as a fraction 0..1 (mean over the channels); nothing when it
// can't be read.
std::optional<double> get_microphone_level();
