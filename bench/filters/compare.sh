#!/usr/bin/env bash
# The CPU filters beside their peers on the same 6000 x 4000 24-bit picture, at 1 and 8 threads, in
# rounds that take turns, with the machine's load before each round. bench_filters runs the
# filters, OpenCV and libvips in one process on the same pixels (Gaussian blur radius 10 beside
# GaussianBlur and gaussblur at deviation 10 / 3; resampling to 1920 x 1080 with Lanczos3 beside
# resize INTER_LANCZOS4 and vips resize lanczos3; the high-quality scaler beside vips resize
# mitchell; the unsharp mask beside vips sharpen; rotation by 3 degrees beside warpAffine
# INTER_CUBIC; the 3 x 3 median beside medianBlur; lens distortion beside remap with the same
# map). ImageMagick's -unsharp (radius 4: deviation 4 / 3, amount 2, threshold 0) runs as a
# command on a PPM file in memory; the same command without the operation (read and write only)
# is timed beside it, so that its filter time is the difference. scripts/bench takes the values from
# here (bench/support/values.sh).
set -euo pipefail
bin=${1:-build/bin/bench_filters}
rounds=${ROUNDS:-3}
. "$(dirname "$0")/../support/values.sh"
dir=$(mktemp -d "${TMPDIR:-/dev/shm}/orvane-filters-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$bin" --write "$dir/photo.ppm"
# Milliseconds of the best of three runs of a command.
best() {
  local b=999999 start end ms
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    [ "$ms" -lt "$b" ] && b=$ms
  done
  echo "$b"
}
for round in $(seq "$rounds"); do
  echo "== round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  # shellcheck disable=SC2046
  "$bin" --benchmark_min_time=0.5 --benchmark_format=console $(bench_out bench_filters) 2>/dev/null | grep -E '^BM_'
  if command -v convert >/dev/null; then
    for threads in 1 8; do
      io=$(best convert -limit thread "$threads" "$dir/photo.ppm" "$dir/out.ppm")
      unsharp=$(best convert -limit thread "$threads" "$dir/photo.ppm" -unsharp 0x1.333333+2+0 "$dir/out.ppm")
      echo "ImageMagick -unsharp/$threads: $unsharp ms, read and write alone $io ms, filter $((unsharp - io)) ms"
      value "imagemagick unsharp $threads" $((unsharp - io))
    done
  fi
done
