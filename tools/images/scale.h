// SPDX-License-Identifier: GPL-3.0-or-later
// Equal-tempered scale with French note names and octave numbers (la3 = 440 Hz).
#pragma once

#include <QString>

namespace pics {

inline constexpr int kNotesPerOctave = 12;

// Frequency in hertz of note `note` (0 = do … 11 = si) of French octave `octave`:
// 440 × 2^(k/12), k being the number of semitones from la3.
double noteFrequency(int note, int octave);

// French name of a note, with its enharmonic name for the black keys ("do♯ / ré♭").
QString noteName(int note);

// True for the five notes that need an accidental.
bool isAccidental(int note);

// Value as printed in the table: French decimal comma, one decimal.
QString formatFrequency(double hertz);

// Checks a few well-known values (la3, do3, la1, do1, la4); false if one is off.
bool scaleSelfCheck();

}  // namespace pics
