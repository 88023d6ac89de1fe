#!/usr/bin/env bash
# Our readers beside the bare decoders' own tools (madplay, oggdec, mpcdec), on the same
# 10-minute files in the same run. Makes the files, runs audio_decode_bench, times each
# tool (best of three runs, decoding to /dev/null) and prints both speeds as multiples of
# real time, with the ratio tool speed / our speed (1.0 = as fast as the tool).
#   audio/bench/compare.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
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

echo "Running the benchmark..." >&2
BELLWICK_BENCH_AUDIO="$work" "$bench" --benchmark_format=json >bench.json

# x_realtime of the benchmark whose name contains $1.
ours() {
  awk -v key="$1" '
    /"name":/ { hit = index($0, key) > 0 }
    hit && /"x_realtime":/ { gsub(/[^0-9.eE+-]/, "", $2); print $2; exit }
  ' FS=: bench.json
}

# Best wall time of three runs of the command, in seconds.
best_time() {
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  echo "$best"
}

printf "%-24s %12s   %-8s %12s %8s\n" "file" "ours (x RT)" "tool" "tool (x RT)" "ratio"
row() {
  local label=$1 key=$2 tool=$3
  shift 3
  local our_speed tool_speed
  our_speed=$(ours "$key")
  tool_speed=$(awk -v t="$(best_time "$@")" 'BEGIN { printf "%.1f", 600 / t }')
  awk -v l="$label" -v o="$our_speed" -v tool="$tool" -v t="$tool_speed" \
    'BEGIN { printf "%-24s %12.1f   %-8s %12.1f %8.2f\n", l, o, tool, t, t / o }'
}
row "MP3 22050 mono 32k" mp3_mono_22050_32k madplay madplay -q -o raw:/dev/null mono22.mp3
row "MP3 44100 stereo 128k" mp3_stereo_44100_128k madplay madplay -q -o raw:/dev/null stereo44.mp3
row "Vorbis 44100 stereo" vorbis_stereo_44100 oggdec oggdec -Q -R -o /dev/null stereo44.ogg
row "Musepack 44100 stereo" musepack_stereo_44100 mpcdec mpcdec stereo44.mpc /dev/null
