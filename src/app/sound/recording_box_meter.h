#pragma once
// The recording box's clock and level meter: what the input callback has
// delivered, read a few times a second on the main thread.
#include <memory>

class InputMeter;
class MessageBox;
class RecordingIndicator;

// How often the box reads the meter: the time shown lags the recording by at
// most this, and the level bar shows the peak of about this long.
inline constexpr int kPeriodeIndicateurMs = 100;

// Puts the time recorded so far and the level meter under the box's text, fed
// from `mesure` (frames at `rate` Hz) while the box lives. Main thread.
RecordingIndicator* brancher_indicateur_enregistrement(MessageBox* boite,
                                                       std::shared_ptr<InputMeter> mesure,
                                                       int rate);
