#!/usr/bin/env bash
# The CPU filters beside OpenCV (bench_filters) and libvips (vips) on the same 6000 x 4000 24-bit
# picture, at 1 and 8 threads, in rounds that take turns, with the machine's load before each
# round: Gaussian blur radius 10 (deviation 10/3), resampling to 1920 x 1080 with Lanczos3 and the
# high-quality scaler beside vips' Mitchell resize, the unsharp mask (radius 4) beside vips sharpen
# (its own luminance sharpening, deviation 4 / 3). vips times are whole commands on a picture in
# vips' own memory-mapped format (loading it costs a few milliseconds), writing to tmpfs.
set -euo pipefail
bin=${1:-build/bin/bench_filters}
rounds=${ROUNDS:-3}
dir=$(mktemp -d "${TMPDIR:-/dev/shm}/orvane-filters-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$bin" --write "$dir/photo.ppm"
vips copy "$dir/photo.ppm" "$dir/photo.v"
rm -f "$dir/photo.ppm"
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
scale=$(echo "scale=6; 1920 / 6000" | bc)
vscale=$(echo "scale=6; 1080 / 4000" | bc)
for round in $(seq "$rounds"); do
  echo "== round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$bin" --benchmark_min_time=0.3 --benchmark_format=console 2>/dev/null | grep -E '^BM_'
  for threads in 1 8; do
    echo "vips gaussblur/$threads: $(VIPS_CONCURRENCY=$threads best vips gaussblur "$dir/photo.v" "$dir/out.v" 3.333333) ms"
    echo "vips resize lanczos3/$threads: $(VIPS_CONCURRENCY=$threads best vips resize "$dir/photo.v" "$dir/out.v" "$scale" \
      --vscale "$vscale" --kernel lanczos3) ms"
    echo "vips resize mitchell/$threads: $(VIPS_CONCURRENCY=$threads best vips resize "$dir/photo.v" "$dir/out.v" "$scale" \
      --vscale "$vscale" --kernel mitchell) ms"
    echo "vips sharpen sigma 1.33/$threads: $(VIPS_CONCURRENCY=$threads best vips sharpen "$dir/photo.v" "$dir/out.v" \
      --sigma 1.333333) ms"
  done
done
