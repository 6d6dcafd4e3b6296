#!/usr/bin/env bash
# Runs the media bin benchmark (the bin's import and probes, and the same probes through libavformat
# in one process, BM_LibavformatProbeLoop), then probes the same 200 clips with ffprobe in a shell
# loop, which is mostly the start of 200 processes. scripts/bench takes the values from here
# (bench/support/values.sh).
set -euo pipefail
bin=${1:-build/bin/bench_media}
dir=${TMPDIR:-/tmp}/media-bench/clips
. "$(dirname "$0")/../support/values.sh"
# shellcheck disable=SC2046
ORVANE_HEADLESS=1 "$bin" --benchmark_counters_tabular=true $(bench_out bench_media)
for i in 1 2; do
  start=$(date +%s.%N)
  for f in "$dir"/*.mp4; do ffprobe -v error -show_streams -show_format "$f" >/dev/null; done
  end=$(date +%s.%N)
  ms=$(echo "($end - $start) * 1000" | bc)
  echo "ffprobe loop over $(ls "$dir"/*.mp4 | wc -l) clips: $ms ms"
  value "ffprobe loop ms" "$ms"
done
