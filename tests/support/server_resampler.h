#pragma once
// What a sound server does to a microphone's sound when a program asks for
// another rate than the card's: a band-limited change of rate. Made with
// FFTW over the whole recording: the spectrum is kept up to 91 % of the
// lower rate's half, rolls off to nothing at that half (a raised cosine, as a
// server's filter does), and is laid into the spectrum of the new length.
// Zero phase: a sound keeps its place in seconds.
#include <vector>

// `interleaved` holds frames of `channels` samples at `from` Hz; the answer
// holds the same seconds at `to` Hz (floor of frames × to / from frames).
std::vector<float> resample_like_a_server(const std::vector<float>& interleaved, int channels,
                                          int from, int to);
