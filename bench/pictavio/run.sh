#!/usr/bin/env bash
# Slideshow benchmark: `pictavio --convert` against the fastest plain ffmpeg
# command line for the same show, PAL DVD.
#   bench/pictavio/run.sh [build dir] [runs]
# The show: 12 photos of 1600x1200 (four of them portrait 1200x1600), 1 s
# transitions of mixed effects, 2 s intervals, a 40 s MP3 (cut with the
# pictures at 36 s). The ffmpeg side decodes each photo once, fits it with
# scale+pad into 720x576, holds it with the loop filter and joins the clips
# with xfade. Runs alternate; medians of wall seconds, the ratio ours/ffmpeg
# and the peak resident memory of each side are printed.
set -euo pipefail

BUILD=${1:-build}
RUNS=${2:-3}
export PATH=/usr/bin:$PATH
PICTAVIO="$BUILD/bin/pictavio"
[ -x "$PICTAVIO" ] || { echo "build the pictavio target first ($PICTAVIO)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# shellcheck source=bench/pictavio/show.sh
source "$(dirname "$0")/show.sh"
make_show "$WORK"
xfade_graph "$WORK" 720 576

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mpg" --kind 4)
FFMPEG=(ffmpeg -v error -nostdin "${SHOW_INPUTS[@]}" -i "$WORK/music.mp3" -filter_complex "$SHOW_GRAPH"
        -map "[$SHOW_LAST]" -map 12:a -t 36 -target pal-dvd -aspect 4:3 -y "$WORK/ffmpeg.mpg")

# Prints "<wall seconds> <peak KiB>" of one run.
measure() {
    local log="$WORK/measure.log"
    /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
                /Maximum resident set size/ { rss = $2 }
                END { print wall, rss }' "$log"
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours_wall=""; ours_rss=""; ffmpeg_wall=""; ffmpeg_rss=""
for ((r = 1; r <= RUNS; r++)); do
    read -r wall rss <<<"$(measure "${OURS[@]}")"
    ours_wall+="$wall "; ours_rss+="$rss "
    echo "run $r pictavio: ${wall}s, peak ${rss} KiB"
    read -r wall rss <<<"$(measure "${FFMPEG[@]}")"
    ffmpeg_wall+="$wall "; ffmpeg_rss+="$rss "
    echo "run $r ffmpeg:   ${wall}s, peak ${rss} KiB"
done

ow=$(echo "$ours_wall" | median); fw=$(echo "$ffmpeg_wall" | median)
orss=$(echo "$ours_rss" | median); frss=$(echo "$ffmpeg_rss" | median)
odur=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/ours.mpg")
fdur=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/ffmpeg.mpg")
echo "output durations: pictavio ${odur}s, ffmpeg ${fdur}s"
echo "median wall: pictavio ${ow}s, ffmpeg ${fw}s, ratio $(echo "scale=3; $ow / $fw" | bc)"
echo "median peak memory: pictavio $((orss / 1024)) MiB, ffmpeg $((frss / 1024)) MiB"
