#pragma once
// The delay between the two microphones of a stereo recording, without a
// window: vel_turi --delai FILE. It runs on the whole file the analysis of the
// speed screen's proposal button, with Micro 1 chosen as the acquisition
// chooses it, and prints one "field: value" line per field.
#include <ostream>
#include <string>
#include <vector>

// Prints file, samplerate, frames, micro1_channel (0 or 1),
// arrival_micro1_frame, arrival_micro2_frame, delay_frames (Micro 2's arrival
// less Micro 1's) and delay_s (six decimals) to `out`, and returns 0. When the
// later arrival is cut by the end of the file, or both arrive on the same
// frame, the answer is printed all the same with the program's warning on
// `err`. Returns 1 with the French message on `err` when FILE can't be read,
// is not stereo, claims a rate above 1 MHz, holds no clap or a clap on one
// channel only; 2 with a usage line for bad arguments.
int run_delay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
