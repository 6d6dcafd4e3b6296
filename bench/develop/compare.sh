#!/usr/bin/env bash
# The develop of a 24-megapixel Bayer DNG (bench_develop) beside LibRaw's converter
# ("dcraw_emu -T -q 3", AHD), darktable-cli and rawtherapee-cli on the same file, each with its
# default processing to an 8-bit TIFF, at 1 and 8 threads (OMP_NUM_THREADS and a CPU mask), in
# rounds that take turns, with the machine's load before each round. A peer that is not
# installed is left out. Peers' times are whole commands (their start-up and TIFF writing
# included); ours are in-process (decode, develop) without writing a file.
# The JPEG case (BM_DecodeAndDevelopJpeg: straighten by 3 degrees, crop, exposure and contrast)
# runs beside vips doing the same steps on the same file: "vips similarity --angle 3", "vips crop"
# to the middle 80 % each way and "vips maplut" with a tone table, each step a command writing
# its picture uncompressed (.v) to memory, the three timed together with VIPS_CONCURRENCY and the
# CPU mask set to the thread count. The masks are the first cores of CPUS (a taskset list; the cores
# this script may use when unset). scripts/bench takes the values from here (bench/support/values.sh).
set -euo pipefail
bin=${1:-build/bin/bench_develop}
rounds=${ROUNDS:-2}
. "$(dirname "$0")/../support/values.sh"
dir=$(mktemp -d "${TMPDIR:-/dev/shm}/orvane-develop-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$bin" --write "$dir/bench.dng"
"$bin" --write-jpeg "$dir/bench.jpg"
if command -v vips >/dev/null; then
  # The tone table: levels raised and stretched, as exposure and contrast do.
  vips identity "$dir/identity.v"
  vips linear --uchar -- "$dir/identity.v" "$dir/lut.v" 1.25 -20
fi
vips_steps() {
  vips similarity "$dir/bench.jpg" "$dir/turned.v" --angle 3 &&
    local w h &&
    w=$(vipsheader -f width "$dir/turned.v") && h=$(vipsheader -f height "$dir/turned.v") &&
    vips crop "$dir/turned.v" "$dir/cropped.v" $((w / 10)) $((h / 10)) $((w * 8 / 10)) $((h * 8 / 10)) &&
    vips maplut "$dir/cropped.v" "$dir/toned.v" "$dir/lut.v"
}
# The best of two runs of a command, in ms, also handed over as the value KEY: best KEY COMMAND...
best() {
  local key=$1 b=999999 start end ms
  shift
  for _ in 1 2; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed"; return; }
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    [ "$ms" -lt "$b" ] && b=$ms
  done
  value "$key" "$b"
  echo "$b ms"
}
for round in $(seq "$rounds"); do
  echo "== round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  # shellcheck disable=SC2046
  "$bin" --benchmark_min_time=1 --benchmark_format=console $(bench_out bench_develop) 2>/dev/null | grep -E '^BM_'
  for threads in 1 8; do
    mask=$(cores "$threads")
    if command -v vips >/dev/null; then
      echo "vips similarity+crop+maplut/$threads: $(VIPS_CONCURRENCY=$threads best "vips $threads" taskset -c "$mask" \
        bash -c "$(declare -f vips_steps); dir=$dir; vips_steps")"
      rm -f "$dir"/turned.v "$dir"/cropped.v "$dir"/toned.v
    fi
    if command -v dcraw_emu >/dev/null; then
      echo "dcraw_emu -T -q 3/$threads: $(OMP_NUM_THREADS=$threads best "dcraw_emu $threads" taskset -c "$mask" dcraw_emu -T -q 3 \
        -Z "$dir/dcraw.tiff" "$dir/bench.dng")"
    fi
    if command -v darktable-cli >/dev/null; then
      echo "darktable-cli/$threads: $(OMP_NUM_THREADS=$threads best "darktable-cli $threads" taskset -c "$mask" darktable-cli "$dir/bench.dng" \
        "$dir/dt.tiff" --core --configdir "$dir/dtconf" --conf plugins/imageio/format/tiff/bpp=8 --conf worker_threads=$threads)"
      rm -f "$dir"/dt*.tiff
    fi
    if command -v rawtherapee-cli >/dev/null; then
      echo "rawtherapee-cli/$threads: $(OMP_NUM_THREADS=$threads best "rawtherapee-cli $threads" taskset -c "$mask" rawtherapee-cli -d -Y -t \
        -o "$dir/rt.tiff" -c "$dir/bench.dng")"
    fi
  done
done
