#!/usr/bin/env bash
# Our readers beside their yardsticks, the codec libraries' bare decode loops over the same
# bytes (both in audio_decode_bench), on the same 10-minute files. Makes the files, runs
# the benchmark pinned to one processor with repetitions interleaved at random (so that
# both sides of a pair see the same machine), and prints the median time of each reader
# and of its bare loop, with the ratio reader / bare loop (1.00 = as fast as the library
# alone).
#   audio/bench/compare.sh [BUILD_DIR] [CPU] [REPETITIONS]     (defaults: build, 1, 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cpu=${2:-1}
repetitions=${3:-15}
bench="$build/audio/bench/audio_decode_bench"
[ -x "$bench" ] || { echo "no $bench: build the target audio_decode_bench first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the 10-minute files..." >&2
espeak-ng -w speech.wav "Good morning. It is seven o clock. Time to get up. The weather today is fine, with a light breeze from the west."
sox speech.wav -r 44100 speech44.wav
repeats=$(awk -v d="$(soxi -D speech44.wav)" 'BEGIN { print int(600 / d) + 1 }')
sox speech44.wav loop44.wav repeat "$repeats" trim 0 600
sox -n -r 44100 -c 1 sweep44.wav synth 600 sine 200-2000 vol 0.1
sox -M loop44.wav sweep44.wav source44.wav
sox loop44.wav -r 22050 source22.wav
lame --quiet -m m -b 32 source22.wav mono22.mp3 &
lame --quiet -b 128 source44.wav stereo44.mp3 &
oggenc -Q -q 3 source44.wav -o stereo44.ogg &
mpcenc --silent --overwrite source44.wav stereo44.mpc &
wait
rm -f ./*.wav

echo "Running the benchmark on processor $cpu, $repetitions repetitions..." >&2
BELLWICK_BENCH_AUDIO="$work" taskset -c "$cpu" "$bench" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json >bench.json

# The median real time in milliseconds of the benchmark named $1 (decode/... or bare/...).
median() {
  awk -v key="\"$1/" '
    /"name":/ { hit = index($0, key) > 0 && index($0, "_median\"") > 0 }
    hit && /"real_time":/ { gsub(/[^0-9.eE+-]/, "", $2); print $2; exit }
  ' FS=: bench.json
}

printf "%-24s %12s %12s %8s\n" "file" "reader (ms)" "bare (ms)" "ratio"
row() {
  local label=$1 key=$2 ours bare
  ours=$(median "decode/$key")
  bare=$(median "bare/$key")
  awk -v l="$label" -v o="$ours" -v b="$bare" 'BEGIN { printf "%-24s %12.1f %12.1f %8.3f\n", l, o, b, o / b }'
}
row "MP3 22050 mono 32k" mp3_mono_22050_32k
row "MP3 44100 stereo 128k" mp3_stereo_44100_128k
row "Vorbis 44100 stereo" vorbis_stereo_44100
row "Musepack 44100 stereo" musepack_stereo_44100
