#!/bin/sh
# Makes the sounds of data/ from text: the English phrases of data/en/ (espeak-ng, then lame)
# and the attention sound data/beep.wav (sox). The results are committed beside the script;
# run it again after changing a phrase or the voice. Same tool versions, same bytes.
#   tools/make-sounds.sh [DATA-FOLDER]   (default: the repository's data/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${1:-$here/../data}
for tool in espeak-ng sox lame; do
  command -v "$tool" >/dev/null || { echo "make-sounds.sh: $tool is missing" >&2; exit 1; }
done
mkdir -p "$data/en"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One phrase per line: the dictionary value (the file name) and the words spoken.
phrases='
its it'"'"'s
about about
almost almost
just_after just after
oclock o'"'"'clock
past past
to to
quarter quarter
half half
twenty twenty
midnight midnight
noon noon
one one
two two
three three
four four
five five
six six
seven seven
eight eight
nine nine
ten ten
eleven eleven
twelve twelve
'

echo "$phrases" | while read -r name text; do
  [ -n "$name" ] || continue
  espeak-ng -v en-gb -s 150 -w "$work/$name.wav" "$text"
  # Silence trimmed at both ends, so the queue's phrases follow one another closely; a
  # short pause after each keeps the words apart.
  sox -V1 -R "$work/$name.wav" -r 22050 -c 1 -b 16 "$work/$name-trimmed.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0 0.06
  lame --quiet -t -m m -b 32 "$work/$name-trimmed.wav" "$data/en/$name.mp3"
done

# Two short rising tones with soft edges.
sox -V1 -R -n -r 22050 -c 1 -b 16 "$work/high.wav" synth 0.12 sine 1320 fade 0.005 0.12 0.02 vol 0.7
sox -V1 -R -n -r 22050 -c 1 -b 16 "$work/low.wav" synth 0.12 sine 880 fade 0.005 0.12 0.02 vol 0.7
sox -V1 -R -n -r 22050 -c 1 -b 16 "$work/gap.wav" trim 0 0.06
sox -V1 -R "$work/low.wav" "$work/gap.wav" "$work/high.wav" "$work/gap.wav" "$data/beep.wav"
