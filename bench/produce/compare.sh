#!/usr/bin/env bash
# bench_produce beside ffmpeg on the same work: two 10 s 1920x1080 30 fps clips with sound, one
# after the other, to MP4 (libx264 veryfast, 8 Mbit/s, GOP 60; AAC 128 kbit/s) and to WebM (libvpx
# realtime, cpu-used 8, one thread as in the engine, 8 Mbit/s, GOP 60; Vorbis 128 kbit/s), 44.1 kHz
# stereo, 20 s long. Wall and CPU seconds (user + system, every thread) of each; the load before
# and after. scripts/bench takes the values from here (bench/support/values.sh).
set -euo pipefail
bin=${1:-build/bin/bench_produce}
export BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/produce-bench}
rounds=${ROUNDS:-2}
. "$(dirname "$0")/../support/values.sh"
. "$(dirname "$0")/../support/clips.sh"
concat="[0:v][0:a][1:v][1:a]concat=n=2:v=1:a=1[v][a]"
run_ffmpeg() {
  local name=$1 out=$2
  shift 2
  local start end cpu
  start=$(date +%s.%N)
  /usr/bin/time -o "$BENCH_DIR/time.txt" -f "%U %S" ffmpeg -y -nostdin -loglevel error -i "$BENCH_DIR/a.mp4" \
    -i "$BENCH_DIR/b.mp4" -filter_complex "$concat" -map "[v]" -map "[a]" -r 30 -s 1920x1080 -pix_fmt yuv420p \
    "$@" -b:v 8M -g 60 -b:a 128k -ar 44100 -ac 2 "$BENCH_DIR/$out"
  end=$(date +%s.%N)
  cpu=$(tail -1 "$BENCH_DIR/time.txt")
  echo "ffmpeg $name: wall $(echo "$end - $start" | bc) s, cpu $(echo "$cpu" | awk '{print $1 + $2}') s"
  value "ffmpeg $name wall ms" "$(echo "($end - $start) * 1000" | bc)"
  value "ffmpeg $name cpu s" "$(echo "$cpu" | awk '{print $1 + $2}')"
}
run_ffmpeg_both() {
  run_ffmpeg mp4 ffmpeg.mp4 -c:v libx264 -preset veryfast -c:a aac
  run_ffmpeg webm ffmpeg.webm -c:v libvpx -deadline realtime -cpu-used 8 -threads 1 -c:a libvorbis
}
# ffmpeg before and after the benchmark, so that both see the machine's load.
for i in $(seq "$rounds"); do
  cat /proc/loadavg
  run_ffmpeg_both
  # shellcheck disable=SC2046
  ORVANE_HEADLESS=1 "$bin" --benchmark_counters_tabular=true $(bench_out bench_produce)
done
cat /proc/loadavg
run_ffmpeg_both
cat /proc/loadavg
