#!/usr/bin/env bash
# The produce and playback benchmarks of bench_preview beside ffmpeg doing the same produce: two
# 10 s 1920x1080 30 fps clips with sound, joined by a 1 s fade (each side held at its last or
# first frame for half a second, as the timeline does), to H.264 (libx264 veryfast, 8 Mbit/s,
# GOP 60) and AAC 128 kbit/s in MP4, 20 s long. Wall and CPU seconds (user + system, every
# thread) of each, and peak memory (maximum resident set, kB) of orvane-produce on the same project
# saved as a file beside ffmpeg's. Both sides run pinned to the same
# cores (CPUS, a taskset list, default 2,3) and take turns, ROUNDS times each (default 2), so a
# change in the machine's load falls on both alike. Playback runs on the same cores.
# The second project (lce.mtxpx) puts an LCE adjustment layer on both clips for their whole
# length; ffmpeg does the same produce with a comparable per-frame filter, a 13 x 13 unsharp
# mask on the luma, after the dissolve. scripts/bench takes the values from here
# (bench/support/values.sh).
set -euo pipefail
bin=${1:-build-bench/bin/bench_preview}
export BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/preview-bench}
cpus=${CPUS:-2,3}
rounds=${ROUNDS:-2}
. "$(dirname "$0")/../support/values.sh"
. "$(dirname "$0")/../support/clips.sh"
filter="[0:v]tpad=stop_mode=clone:stop_duration=0.5[va];[1:v]tpad=start_mode=clone:start_duration=0.5[vb];\
[va][vb]xfade=transition=fade:duration=1:offset=9.5"
audio="[0:a][1:a]concat=n=2:v=0:a=1[a]"
produce=$(dirname "$bin")/orvane-produce
# The wall and CPU seconds and the peak memory (kB) of a produce as values: values NAME WALL CPU PEAK
values() {
  value "$1 wall s" "$2"
  value "$1 cpu s" "$3"
  value "$1 peak MB" "$(echo "scale=1; $4 / 1024" | bc)"
}
# One produce of a project (dissolve or lce) through orvane-produce and through ffmpeg.
produce_pair() {
  local project=$1 video=$2
  /usr/bin/time -o "$BENCH_DIR/time.txt" -f "%e %U %S %M" taskset -c "$cpus" "$produce" "$BENCH_DIR/$project.mtxpx" \
    "$BENCH_DIR/orvane.mp4" 2>/dev/null
  read -r wall user sys peak < "$BENCH_DIR/time.txt"
  echo "orvane-produce $project: wall $wall s, cpu $(echo "$user + $sys" | bc) s, peak memory $peak kB"
  values "orvane-produce $project" "$wall" "$(echo "$user + $sys" | bc)" "$peak"
  /usr/bin/time -o "$BENCH_DIR/time.txt" -f "%e %U %S %M" taskset -c "$cpus" ffmpeg -y -nostdin -loglevel error \
    -i "$BENCH_DIR/a.mp4" -i "$BENCH_DIR/b.mp4" -filter_complex "$filter$video[v];$audio" -map "[v]" -map "[a]" \
    -c:v libx264 -preset veryfast -b:v 8M -g 60 -c:a aac -b:a 128k -ar 44100 -ac 2 "$BENCH_DIR/ffmpeg.mp4"
  read -r wall user sys peak < "$BENCH_DIR/time.txt"
  echo "ffmpeg produce $project: wall $wall s, cpu $(echo "$user + $sys" | bc) s, peak memory $peak kB"
  values "ffmpeg $project" "$wall" "$(echo "$user + $sys" | bc)" "$peak"
}
uptime
for i in $(seq "$rounds"); do
  # shellcheck disable=SC2046
  taskset -c "$cpus" "$bin" --benchmark_filter=Produce1080/Dissolve --benchmark_counters_tabular=true $(bench_out bench_preview)
  # The same project from its file through the command-line producer, and through ffmpeg.
  produce_pair dissolve ",format=yuv420p"
done
uptime
for i in $(seq "$rounds"); do
  # shellcheck disable=SC2046
  taskset -c "$cpus" "$bin" --benchmark_filter=Produce1080/LCE --benchmark_counters_tabular=true $(bench_out bench_preview)
  produce_pair lce ",unsharp=13:13:1.0:13:13:0.0,format=yuv420p"
done
uptime
# shellcheck disable=SC2046
taskset -c "$cpus" "$bin" --benchmark_filter=Playback --benchmark_counters_tabular=true $(bench_out bench_preview)
uptime
