#!/usr/bin/env bash
# Runs the engine benchmark and the ffmpeg commands that do the same work on the same source:
# produce = decode the 10 s 1080p H.264 source and encode it with libx264 (veryfast, 8 Mbit/s);
# decode = decode it to 32-bit BGRA frames. Produce is also compared in CPU seconds (user + system,
# every thread), the engine's per produce (the benchmark runs two) beside ffmpeg's, run after run.
# Set CPUS (a taskset list such as 6,7) to keep both on the same cores of a shared machine.
# scripts/bench takes the values from here (bench/support/values.sh).
set -euo pipefail
bin=${1:-build/bin/bench_engine}
rounds=${ROUNDS:-3}
dir=${TMPDIR:-/tmp}/qelve-bench
. "$(dirname "$0")/../support/values.sh"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
# shellcheck disable=SC2046
"${pin[@]}" "$bin" --benchmark_counters_tabular=true $(bench_out bench_engine)
src=$dir/source1080.mp4
frames=300
run() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "scale=1; $frames / ($end - $start)" | bc
}
# CPU seconds of a command: user + system of it and its threads.
cpu() {
  local out
  out=$(mktemp)
  /usr/bin/time -f "%U %S" -o "$out" "$@" >/dev/null 2>&1
  awk '{print $1 + $2}' "$out"
  rm -f "$out"
}
# BASELINE (another build's bench_engine) is run in the same rounds, interleaved.
for i in $(seq "$rounds"); do
  engine=$(cpu "${pin[@]}" "$bin" --benchmark_filter=Produce)
  ffmpeg=$(cpu "${pin[@]}" ffmpeg -y -nostdin -i "$src" -an -c:v libx264 -preset veryfast -b:v 8M -g 60 \
    -pix_fmt yuv420p "$dir/ffmpeg-produced.mp4")
  echo "produce CPU s: engine $(echo "scale=2; $engine / 2" | bc) ffmpeg $ffmpeg ratio $(echo "scale=3; $engine / 2 / $ffmpeg" | bc)"
  value "engine produce cpu s" "$(echo "scale=3; $engine / 2" | bc)"
  value "ffmpeg produce cpu s" "$ffmpeg"
  if [ -n "${BASELINE:-}" ]; then
    base=$(cpu "${pin[@]}" "$BASELINE" --benchmark_filter=Produce)
    echo "produce CPU s: baseline $(echo "scale=2; $base / 2" | bc) ratio $(echo "scale=3; $base / 2 / $ffmpeg" | bc)"
  fi
done
for i in 1 2; do
  fps=$(run "${pin[@]}" ffmpeg -y -nostdin -i "$src" -an -c:v libx264 -preset veryfast -b:v 8M -g 60 -pix_fmt yuv420p "$dir/ffmpeg-produced.mp4")
  echo "ffmpeg produce fps: $fps"
  value "ffmpeg produce fps" "$fps"
done
for i in 1 2 3; do
  fps=$(run "${pin[@]}" ffmpeg -nostdin -i "$src" -an -pix_fmt bgra -f null -)
  echo "ffmpeg decode fps: $fps"
  value "ffmpeg decode fps" "$fps"
done
