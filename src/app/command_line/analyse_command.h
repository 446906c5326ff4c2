#pragma once
// The headless analysis: vel_turi --analyse FILE [--csv OUT.csv]
// [--autoriser-gros-son]. It reads and
// conditions FILE as the open button does and prints what the program would
// show, one "field: value" line per field; no window is needed.
#include <ostream>
#include <string>
#include <vector>

// Whether the arguments (those after the program name) ask for the analysis.
bool is_analyse_command(const std::vector<std::string>& args);

// Runs the analysis for the arguments after the program name. Prints file,
// channels, samplerate, frames, duration_s and peak_hz to `out`; with --csv
// also writes the whole spectrum as "frequence_hz;amplitude" rows, whole or
// not at all (an older CSV stays as it was when the writing fails). Returns 0;
// 1 when FILE can't be read (message on `err`: a first line as in the window,
// then, in French, what keeps this file from being read) or the CSV can't be
// written; 2 with a usage line on `err` for bad arguments. A sound that would
// take more than kLargeSoundBytes is refused unless --autoriser-gros-son is
// given (the window asks the user instead).
int run_analyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
