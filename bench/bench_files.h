#pragma once
// Audio files made once per benchmark run, in a temporary folder removed at exit.
#include <string>

// Path of a 44.1 kHz stereo 16-bit WAV of `minutes` minutes, written on first use.
const std::string& bench_wav(int minutes);
