#!/usr/bin/env bash
# bench_player beside `ffplay -autoexit` on the same 20 s 1920x1080 30 fps H.264 clip with AAC
# sound, both under one Xvfb, pinned to the same two cores (CPUS, a taskset list, default 2,3),
# taking turns ROUNDS times (default 2) so that a change in the machine's load falls on both alike.
# Both play with SDL's dummy sound driver; ffplay plays into a window of the size the preview
# dialog gives the picture (935 x 526), so both scale the same pictures. Reported: our pictures
# shown, late (more than a frame after they were due) and dropped, with the CPU seconds (user +
# system, every thread) from Play to the end and of the whole process; ffplay's frames dropped
# ("fd" of its status line) and the CPU seconds of its whole process.
#
#   bench/player/compare.sh [build/bin/bench_player]
#
# scripts/bench takes the values from here (bench/support/values.sh).
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  bin=$2
else
  bin=$(realpath "${1:-build/bin/bench_player}")
fi
export BENCH_DIR=${BENCH_DIR:-${TMPDIR:-/tmp}/player-bench}
export CPUS=${CPUS:-2,3} ROUNDS=${ROUNDS:-2} SDL_AUDIODRIVER=dummy
. "$(dirname "$0")/../support/values.sh"
unset ORVANE_HEADLESS
clip=$BENCH_DIR/player-20s.mp4
mkdir -p "$BENCH_DIR"
[ -s "$clip" ] || ffmpeg -y -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi \
  -i sine=frequency=440:sample_rate=44100 -t 20 -ac 2 -c:v libx264 -preset veryfast -b:v 8M -g 60 \
  -pix_fmt yuv420p -c:a aac -b:a 128k "$clip"

if [ "${1:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$bin"
fi
uptime
for i in $(seq "$ROUNDS"); do
  # shellcheck disable=SC2046
  /usr/bin/time -o "$BENCH_DIR/time.txt" -f "%e %U %S" taskset -c "$CPUS" "$bin" --benchmark_counters_tabular=true \
    $(bench_out bench_player) 2>/dev/null | grep -E "^BM_|^Benchmark"
  read -r wall user sys < "$BENCH_DIR/time.txt"
  echo "bench_player process: wall $wall s, cpu $(echo "$user + $sys" | bc) s"
  /usr/bin/time -o "$BENCH_DIR/time.txt" -f "%e %U %S" taskset -c "$CPUS" ffplay -autoexit -stats -x 935 -y 526 \
    "$clip" 2> "$BENCH_DIR/ffplay.log" || true
  read -r wall user sys < "$BENCH_DIR/time.txt"
  dropped=$(tr '\r' '\n' < "$BENCH_DIR/ffplay.log" | grep -o 'fd= *[0-9]*' | tail -1 | tr -dc '0-9')
  echo "ffplay: wall $wall s, cpu $(echo "$user + $sys" | bc) s, frames dropped ${dropped:-?}"
  value "ffplay cpu s" "$(echo "$user + $sys" | bc)"
  [ -n "$dropped" ] && value "ffplay dropped" "$dropped"
done
uptime
