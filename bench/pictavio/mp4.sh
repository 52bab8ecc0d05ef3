#!/usr/bin/env bash
# Slideshow benchmark, H.264 MP4: `pictavio --convert --kind 7` (1080p, 25
# frames per second) against the fastest plain ffmpeg command line for the
# same show writing libx264 at the same preset and rate factor.
#   bench/pictavio/mp4.sh [build dir] [runs]
# The show: 12 photos of 1600x1200 (four of them portrait 1200x1600), 1 s
# transitions of mixed effects, 2 s intervals, a 40 s MP3 (cut with the
# pictures at 36 s). The ffmpeg side decodes each photo once, fits it with
# scale+pad into 1920x1080, holds it with the loop filter and joins the clips
# with xfade; both write AAC 192k at 48 kHz and put the index at the front.
# Runs alternate; medians of wall and CPU seconds, the ratios ours/ffmpeg and
# the peak resident memory of each side are printed.
set -euo pipefail

# The preset and rate factor pictavio uses for its MP4 kinds.
PRESET=veryfast
CRF=20

RUNS=${2:-3}
# shellcheck source=bench/pictavio/show.sh
source "$(dirname "$0")/show.sh"
start_bench "${1:-build}" 1920 1080

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mp4" --kind 7 --fps 25)
FFMPEG=(ffmpeg -v error -nostdin "${SHOW_INPUTS[@]}" -i "$WORK/music.mp3" -filter_complex "$SHOW_GRAPH"
        -map "[$SHOW_LAST]" -map 12:a -t 36 -c:v libx264 -preset "$PRESET" -crf "$CRF" -r 25
        -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart -y "$WORK/ffmpeg.mp4")

side_by_side "$WORK/ours.mp4" "$WORK/ffmpeg.mp4"
