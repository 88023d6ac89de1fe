#!/bin/sh
# Makes the seed corpus of sound_file_fuzz in the folder given: the WAV test fixtures, and
# one short file of each lossy format, made with the outside encoders.
set -eu
out=${1:?usage: make-corpus.sh OUTPUT-FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$here/../tests/fixtures/make-fixtures.sh" "$work"
rm -rf "$out"
mkdir -p "$out"
cp "$work"/*.wav "$out"/

sox -V1 -R -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 0.3 sine 440 sine 660
sox -V1 -R "$work/tone.wav" -r 22050 -c 1 "$work/mono.wav"
lame --quiet -b 128 --add-id3v2 --tt Seed "$work/tone.wav" "$out/stereo.mp3"
lame --quiet -m m -b 32 "$work/mono.wav" "$out/mono.mp3"
oggenc -Q "$work/tone.wav" -o "$out/tone.ogg"
mpcenc --silent --overwrite "$work/tone.wav" "$out/tone.mpc" 2>/dev/null
