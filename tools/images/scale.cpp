// SPDX-License-Identifier: GPL-3.0-or-later
#include "scale.h"

#include <cmath>

namespace pics {
namespace {

// Pitches are computed as semitone distances from la3, and the self-check compares the results and
// one formatted string with stored values.
constexpr int kLaIndex = 9;   // la is the tenth note from do
constexpr int kLaOctave = 3;  // la3 = 440 Hz in French numbering
constexpr double kLaHertz = 440.0;

}  // namespace

double noteFrequency(int note, int octave) {
    // do3 gives 0 - 9 + 12 × 0 = -9 semitones, hence 440 × 2^(-9/12) ≈ 261.626 Hz.
    const int semitones = note - kLaIndex + kNotesPerOctave * (octave - kLaOctave);
    return kLaHertz * std::pow(2.0, semitones / static_cast<double>(kNotesPerOctave));
}

QString noteName(int note) {
    static const char16_t* const names[kNotesPerOctave] = {
        u"do",         u"do♯ / ré♭", u"ré",         u"ré♯ / mi♭", u"mi",        u"fa",
        u"fa♯ / sol♭", u"sol",       u"sol♯ / la♭", u"la",        u"la♯ / si♭", u"si"};
    // The index is not checked, so callers must pass 0 to 11.
    return QString::fromUtf16(names[note]);
}

bool isAccidental(int note) {
    return note == 1 || note == 3 || note == 6 || note == 8 || note == 10;
}

QString formatFrequency(double hertz) {
    return QString::number(hertz, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool scaleSelfCheck() {
    struct Known {
        int note, octave;
        double hertz;
    };
    const Known known[] = {{9, 3, 440.0},  {0, 3, 261.626}, {9, 1, 110.0},
                           {0, 1, 65.406}, {9, 4, 880.0},   {11, 2, 246.942}};
    for (const Known& k : known) {
        // Reference values are rounded to three decimals, so an exact comparison would fail; 0.001
        // leaves room for that rounding.
        if (std::abs(noteFrequency(k.note, k.octave) - k.hertz) > 0.001) return false;
    }
    return formatFrequency(noteFrequency(0, 3)) == QStringLiteral("261,6");
}

}  // namespace pics
