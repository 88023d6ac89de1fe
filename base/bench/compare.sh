#!/usr/bin/env bash
# KaRawPngDecoder beside libpng on the same pictures (both in base_png_bench): runs the
# benchmark pinned to one processor with repetitions interleaved at random, and prints the
# median time of each decoder and the ratio ours / libpng (1.00 = as fast as libpng).
#   base/bench/compare.sh [BUILD_DIR] [CPU] [REPETITIONS]     (defaults: build, 1, 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cpu=${2:-1}
repetitions=${3:-15}
bench="$build/base/bench/base_png_bench"
[ -x "$bench" ] || { echo "no $bench: build the target base_png_bench first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Running the benchmark on processor $cpu, $repetitions repetitions..." >&2
taskset -c "$cpu" "$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/bench.json"

# The median real time in microseconds of the benchmark named $1.
median() {
  awk -v key="\"$1_median\"" '
    /"name":/ { hit = index($0, key) > 0 }
    hit && /"real_time":/ { gsub(/[^0-9.eE+-]/, "", $2); print $2; exit }
  ' FS=: "$work/bench.json"
}

printf "%-18s %12s %12s %8s\n" "picture" "ours (us)" "libpng (us)" "ratio"
for picture in rgba_240x320 rgb_480x640; do
  ours=$(median "ours/$picture")
  libpng=$(median "libpng/$picture")
  awk -v p="$picture" -v o="$ours" -v l="$libpng" 'BEGIN { printf "%-18s %12.1f %12.1f %8.2f\n", p, o, l, o / l }'
done
