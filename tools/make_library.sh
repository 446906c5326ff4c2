#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the sound library data/Sonothèque/ (the sounds and their list
# sonothèque.txt) from Debian packages. Run by hand from the repository's root;
# the files it writes are committed. Installs what it needs (LIBRARY_PACKAGES
# of scripts/common.sh). Every sound is mono, 44.1 kHz, 3 s, FLAC.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../scripts/common.sh
source scripts/common.sh
install_missing "${LIBRARY_PACKAGES[@]}"
SF2=/usr/share/sounds/sf2/FluidR3_GM.sf2
# The General MIDI organs of both banks sound off their note: FluidR3's have a
# 16' or 4' stop that dominates, and csound's bank sounds its organs an octave
# below the key (their harmonic series starts there). csound's "Percussive
# Organ" played one octave up, on la4, gives a harmonic series on la3, 440 Hz,
# whose fundamental is also its strongest partial.
SF2_ORGUE=/usr/share/sounds/sf2/sf_GMbank.sf2
OUT="data/Sonothèque"
GEN="python3 tools/library/sounds.py"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
for tool in fluidsynth espeak-ng sox flac python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -f "$SF2" ] || { echo "missing: $SF2 (package fluid-soundfont-gm)" >&2; exit 1; }
[ -f "$SF2_ORGUE" ] || { echo "missing: $SF2_ORGUE (package csound-soundfont)" >&2; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
LIST="$OUT/sonothèque.txt"
: >"$LIST"

# to_flac IN NAME TITLE: mono, 44.1 kHz, 3 s, peak at -1 dBFS, listed as TITLE.
# sox -R seeds its dither, so that a new run rewrites the same files.
to_flac() {
    sox -q -R "$1" -r 44100 -c 1 -b 16 "$TMP/mono.wav" remix - pad 0 3 trim 0 3 gain -n -1
    flac -s -8 -f -o "$OUT/$2" "$TMP/mono.wav"
    printf '%s;%s\n' "$3" "$2" >>"$LIST"
}

# instrument NAME TITLE PROGRAM NOTES [SOUNDFONT]: the notes on a General MIDI
# program (of FluidR3 unless SOUNDFONT is given), without reverb or chorus.
instrument() {
    $GEN midi "$TMP/note.mid" "$3" "$4"
    fluidsynth -q -n -i -R 0 -C 0 -g 0.6 -r 44100 -T wav -F "$TMP/note.wav" "${5:-$SF2}" \
        "$TMP/note.mid" >/dev/null
    to_flac "$TMP/note.wav" "$1" "$2"
}

# vowel NAME TITLE PHONEMES: a vowel held by espeak-ng's French voice, its
# middle stretched to 3 s without changing its pitch.
vowel() {
    espeak-ng -v fr -s 80 -w "$TMP/voix.wav" "[[$3]]"
    local d
    d=$(soxi -D "$TMP/voix.wav")
    sox -q -R "$TMP/voix.wav" "$TMP/voix_long.wav" silence 1 0.01 1% reverse silence 1 0.01 1% reverse \
        tempo -s "$(python3 -c "print(max(0.1, ($d - 0.1) / 3.2))")"
    to_flac "$TMP/voix_long.wav" "$1" "$2"
}

synth() {
    $GEN synth "$TMP/synth.wav" "$3"
    to_flac "$TMP/synth.wav" "$1" "$2"
}

synth diapason_la3.flac "Diapason - la3 (440 Hz)" diapason
instrument piano_la3.flac "Piano - la3" 0 69
instrument guitare_la3.flac "Guitare - la3" 24 69
instrument violon_la3.flac "Violon - la3" 40 69
instrument flute_la3.flac "Flûte - la3" 73 69
instrument clarinette_la3.flac "Clarinette - la3" 71 69
instrument trompette_la3.flac "Trompette - la3" 56 69
instrument orgue_la3.flac "Orgue - la3" 17 81 "$SF2_ORGUE"
instrument piano_la2.flac "Piano - la2 (220 Hz)" 0 57
instrument piano_la4.flac "Piano - la4 (880 Hz)" 0 81
instrument accord_do_majeur.flac "Accord de do majeur - piano" 0 60,64,67
vowel voix_a.flac "Voix - voyelle « a »" "a::::::::"
vowel voix_ou.flac "Voix - voyelle « ou »" "u::::::::"
synth battements.flac "Battements - 440 Hz et 444 Hz" battements
synth son_complexe.flac "Son complexe - 220 Hz et ses harmoniques" complexe
synth claquement.flac "Claquement de mains" claquement
synth bruit_blanc.flac "Bruit blanc" bruit

du -ch "$OUT"/* | tail -1
