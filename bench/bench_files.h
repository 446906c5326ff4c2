#pragma once
// Audio files made once per benchmark run, in a temporary folder removed at exit.
#include <string>

// Path of a 44.1 kHz stereo 16-bit WAV of `minutes` minutes, written on first use.
const std::string& bench_wav(int minutes);

// Reads all channels of `path` into memory with libsndfile alone, nothing else;
// false if it can't be opened.
bool bare_read_file(const std::string& path);
