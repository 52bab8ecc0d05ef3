#!/usr/bin/env bash
# Held-still benchmark: peak memory of `pictavio --convert` for one photo held
# 10 s, 600 s and 3600 s (PAL DVD, 1 s transition, 5 s of music then silence).
# A held still should cost memory for one GOP whatever its display time, so
# the three peaks should be about equal.
#   bench/pictavio/held-still.sh [build dir] [seconds ...]
# KIND=7 (or 8) holds the photo in a 1080p (720p) MP4 at 25 frames per second
# instead; CPU seconds and the output's size are printed too.
set -euo pipefail

BUILD=${1:-build}
shift || true
HOLDS=("$@")
[ ${#HOLDS[@]} -gt 0 ] || HOLDS=(10 600 3600)
export PATH=/usr/bin:$PATH
PICTAVIO="$BUILD/bin/pictavio"
[ -x "$PICTAVIO" ] || { echo "build the pictavio target first ($PICTAVIO)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=1600x1200:rate=1" -frames:v 1 -q:v 3 -y "$WORK/photo.jpg"
ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=5" -ac 2 -y "$WORK/music.wav"

KIND=${KIND:-4}
case $KIND in
    7|8) OUT="$WORK/held.mp4"; KIND_ARGS=(--kind "$KIND" --fps 25) ;;
    *) OUT="$WORK/held.mpg"; KIND_ARGS=(--kind "$KIND") ;;
esac
for hold in "${HOLDS[@]}"; do
    printf '1|\r\n%s\r\n0|1*%s!\r\n1\r\n%s\r\n\r\n' "$WORK/photo.jpg" "$hold" "$WORK/music.wav" > "$WORK/show.psp"
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/time.log" \
        "$PICTAVIO" --convert "$WORK/show.psp" --output "$OUT" "${KIND_ARGS[@]}" >/dev/null
    read -r wall rss user sys < "$WORK/time.log"
    dur=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUT")
    echo "held ${hold}s: output ${dur}s, $(stat -c %s "$OUT") bytes, wall ${wall}s," \
         "CPU $(echo "$user + $sys" | bc)s, peak $((rss / 1024)) MiB"
done
