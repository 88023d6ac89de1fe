#!/usr/bin/env bash
# Voice-memo encoding beside the lame command, on the same input in the same run: about
# five minutes of espeak-ng speech, 16-bit 22050 Hz mono, encoded to MP3 at 32 kbit/s.
# Runs audio_encode_bench, times lame with the same settings (best of three runs; once
# as it comes, once without its ReplayGain analysis) and prints the speeds as multiples
# of real time, with the ratio lame speed / our speed (1.0 = as fast as the command).
#   audio/bench/compare-encode.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench="$build/audio/bench/audio_encode_bench"
[ -x "$bench" ] || { echo "no $bench: build the target audio_encode_bench first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making five minutes of speech..." >&2
espeak-ng -w speech.wav "Good morning. It is seven o clock. Time to get up. Remember to call the dentist \
before noon, and take the blue folder to the meeting at half past two. The weather today is fine."
repeats=$(awk -v d="$(soxi -D speech.wav)" 'BEGIN { print int(300 / d) + 1 }')
sox speech.wav -r 22050 -c 1 -b 16 memo22.wav repeat "$repeats" trim 0 300
seconds=$(soxi -D memo22.wav)

echo "Running the benchmark..." >&2
BELLWICK_BENCH_AUDIO="$work" "$bench" --benchmark_format=json >bench.json
ours=$(awk '/"x_realtime":/ { gsub(/[^0-9.eE+-]/, "", $2); print $2; exit }' FS=: bench.json)

# Best wall time of three runs of the command, as a multiple of real time.
speed() {
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  awk -v s="$seconds" -v t="$best" 'BEGIN { printf "%.1f", s / t }'
}

printf "speech %.0f s, 22050 Hz mono, 32 kbit/s\n" "$seconds"
printf "%-40s %12s %12s %8s\n" "lame command" "ours (x RT)" "lame (x RT)" "ratio"
row() {
  local label=$1 tool
  shift
  tool=$(speed "$@")
  awk -v l="$label" -v o="$ours" -v t="$tool" 'BEGIN { printf "%-40s %12.1f %12.1f %8.2f\n", l, o, t, t / o }'
}
# The command also measures ReplayGain by default, which the library encoder does not.
row "lame -m m -b 32" lame --quiet -m m -b 32 memo22.wav lame.mp3
row "lame -m m -b 32 --noreplaygain" lame --quiet --noreplaygain -m m -b 32 memo22.wav lame.mp3
