#pragma once
// What the program says of a clap's arrivals when it can't propose a span
// between them, or proposes one it is unsure of (French, UTF-8).
#include "speed/arrival_detection.h"

// Null for a plain `found`.
const char* arrival_message(const ArrivalReport& report);
