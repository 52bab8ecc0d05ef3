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

RUNS=${2:-3}
# shellcheck source=bench/pictavio/show.sh
source "$(dirname "$0")/show.sh"
start_bench "${1:-build}" 720 576

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mpg" --kind 4)
FFMPEG=(ffmpeg -v error -nostdin "${SHOW_INPUTS[@]}" -i "$WORK/music.mp3" -filter_complex "$SHOW_GRAPH"
        -map "[$SHOW_LAST]" -map 12:a -t 36 -target pal-dvd -aspect 4:3 -y "$WORK/ffmpeg.mpg")

ours_wall=""; ours_rss=""; ffmpeg_wall=""; ffmpeg_rss=""
for ((r = 1; r <= RUNS; r++)); do
    read -r wall _ rss <<<"$(measure "${OURS[@]}")"
    ours_wall+="$wall "; ours_rss+="$rss "
    echo "run $r pictavio: ${wall}s, peak ${rss} KiB"
    read -r wall _ rss <<<"$(measure "${FFMPEG[@]}")"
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
