#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the small inputs of tools/make_library.sh: one-note Standard MIDI
# Files for fluidsynth and the synthetic sounds as 16-bit mono WAV files.
#   sounds.py midi OUT.mid PROGRAM NOTE[,NOTE...]
#   sounds.py synth OUT.wav KIND      (diapason, battements, complexe, claquement, bruit)
import math
import random
import struct
import sys
import wave

RATE = 44100
SECONDS = 3.0


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def write_midi(path, program, notes):
    # Format 0, one track, 480 ticks a quarter note at 120 bpm: 2.6 s held.
    held = int(2.6 * 2 * 480)
    ev = bytes([0x00, 0xC0, program])
    for n in notes:
        ev += bytes([0x00, 0x90, n, 100])
    for i, n in enumerate(notes):
        ev += var_len(held if i == 0 else 0) + bytes([0x80, n, 0])
    ev += bytes([0x00, 0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(ev)) + ev)


def samples(kind):
    n = int(RATE * SECONDS)
    rnd = random.Random(12)
    fade = int(0.01 * RATE)
    for i in range(n):
        t = i / RATE
        # short fades at both ends keep clicks out of the tones
        edge = min(1.0, i / fade, (n - 1 - i) / fade)
        if kind == "diapason":
            yield 0.9 * math.exp(-t / 1.5) * math.sin(2 * math.pi * 440 * t) * edge
        elif kind == "battements":
            yield 0.45 * (math.sin(2 * math.pi * 440 * t) + math.sin(2 * math.pi * 444 * t)) * edge
        elif kind == "complexe":
            s = sum(math.sin(2 * math.pi * 220 * k * t) / k for k in range(1, 9))
            yield 0.45 * s * edge
        elif kind == "claquement":
            yield 0.9 * rnd.uniform(-1, 1) * math.exp(-t / 0.012) if t < 0.3 else 0.0
        elif kind == "bruit":
            yield 0.5 * rnd.uniform(-1, 1) * edge
        else:
            raise SystemExit("unknown sound " + kind)


def write_wav(path, kind):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(32767 * s))) for s in samples(kind)))


if __name__ == "__main__":
    if sys.argv[1] == "midi":
        write_midi(sys.argv[2], int(sys.argv[3]), [int(n) for n in sys.argv[4].split(",")])
    elif sys.argv[1] == "synth":
        write_wav(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
