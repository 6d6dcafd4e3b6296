# Sourced by the benchmarks' compare.sh: the two 10 s 1920x1080 30 fps clips with a tone each
# (a.mp4 and b.mp4 in $BENCH_DIR), made once with ffmpeg.
make_clip() {
  [ -s "$BENCH_DIR/$1" ] && return
  ffmpeg -y -nostdin -loglevel error -f lavfi -i "$2=size=1920x1080:rate=30" -f lavfi \
    -i "sine=frequency=$3:sample_rate=44100" -t 10 -ac 2 -c:v libx264 -preset veryfast -b:v 8M -g 60 \
    -pix_fmt yuv420p -c:a aac -b:a 128k "$BENCH_DIR/$1"
}
mkdir -p "$BENCH_DIR"
make_clip a.mp4 testsrc2 440
make_clip b.mp4 testsrc 660
