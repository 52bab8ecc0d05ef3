#!/usr/bin/env bash
# Slideshow benchmark: `pictavio --convert` against the fastest plain ffmpeg
# command line for the same show, PAL DVD.
#   bench/pictavio/run.sh [build dir] [runs]
# The show: 12 photos of 1600x1200 (four of them portrait 1200x1600), 1 s
# transitions of mixed effects, 2 s intervals, a 40 s MP3 (cut with the
# pictures at 36 s). The ffmpeg side decodes each photo once, fits it with
# scale+pad into 720x576, holds it with the loop filter and joins the clips
# with xfade. Runs alternate; medians of wall and CPU seconds, the ratios
# ours/ffmpeg and the peak resident memory of each side are printed.
# PHOTOS=camera or PHOTOS=progressive: phone-sized photos instead (show.sh).
set -euo pipefail

RUNS=${2:-3}
# shellcheck source=bench/pictavio/show.sh
source "$(dirname "$0")/show.sh"
start_bench "${1:-build}" 720 576

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mpg" --kind 4)
FFMPEG=(ffmpeg -v error -nostdin "${SHOW_INPUTS[@]}" -i "$WORK/music.mp3" -filter_complex "$SHOW_GRAPH"
        -map "[$SHOW_LAST]" -map 12:a -t 36 -target pal-dvd -aspect 4:3 -y "$WORK/ffmpeg.mpg")

side_by_side "$WORK/ours.mpg" "$WORK/ffmpeg.mpg"
