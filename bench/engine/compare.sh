#!/usr/bin/env bash
# Runs the engine benchmark and the ffmpeg commands that do the same work on the same source:
# produce = decode the 10 s 1080p H.264 source and encode it with libx264 (veryfast, 8 Mbit/s);
# decode = decode it to 32-bit BGRA frames.
set -euo pipefail
bin=${1:-build/bin/bench_engine}
dir=${TMPDIR:-/tmp}/qelve-bench
"$bin" --benchmark_counters_tabular=true
src=$dir/source1080.mp4
frames=300
run() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "scale=1; $frames / ($end - $start)" | bc
}
for i in 1 2; do
  echo "ffmpeg produce fps: $(run ffmpeg -y -nostdin -i "$src" -an -c:v libx264 -preset veryfast -b:v 8M -g 60 -pix_fmt yuv420p "$dir/ffmpeg-produced.mp4")"
done
for i in 1 2 3; do
  echo "ffmpeg decode fps: $(run ffmpeg -nostdin -i "$src" -an -pix_fmt bgra -f null -)"
done
