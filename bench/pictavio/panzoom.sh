#!/usr/bin/env bash
# Pan-and-zoom slideshow benchmark: `pictavio --convert --pan-zoom auto`
# against a plain ffmpeg graph for the same moving show, PAL DVD (KIND=7: a
# 1080p MP4 at 25 frames per second, libx264 at pictavio's preset and rate
# factor on the ffmpeg side).
#   bench/pictavio/panzoom.sh [build dir] [runs]
# The show is that of run.sh (12 photos, 1 s transitions, 2 s intervals, 36 s).
# The ffmpeg side decodes each photo once, fits it with scale+pad at twice the
# output size, moves it with zoompan (zooming in and out by 15 % in turn,
# drifting sideways) for its whole time and joins the clips with xfade. Runs
# alternate; medians of wall and CPU seconds, the ratios ours/ffmpeg and the
# peak resident memory of each side (/usr/bin/time -v) are printed.
set -euo pipefail

PRESET=veryfast
CRF=20
RUNS=${2:-3}
KIND=${KIND:-4}
case $KIND in
    7) W=1920; H=1080 ;;
    4) W=720; H=576 ;;
    *) echo "KIND is 4 (PAL DVD) or 7 (1080p MP4)" >&2; exit 1 ;;
esac
# shellcheck source=bench/pictavio/show.sh
source "$(dirname "$0")/show.sh"
start_bench "${1:-build}" "$W" "$H"

# Photo k moves for 4 s (the first for 3 s), with 1 s xfades: 36 s in all.
inputs=()
graph=""
for i in $(seq 0 11); do
    inputs+=(-i "$WORK/photo$i.jpg")
    frames=$(( i == 0 ? 75 : 100 ))
    if (( i % 2 == 0 )); then zoom="1+0.15*on/$((frames - 1))"; else zoom="1.15-0.15*on/$((frames - 1))"; fi
    graph+="[$i:v]scale=$((2 * W)):$((2 * H)):force_original_aspect_ratio=decrease,"
    graph+="pad=$((2 * W)):$((2 * H)):(ow-iw)/2:(oh-ih)/2,setsar=1,"
    graph+="zoompan=z='$zoom':x='(iw-iw/zoom)*on/$((frames - 1))':y='(ih-ih/zoom)/2':d=$frames:s=${W}x${H}:fps=25,"
    graph+="format=yuv420p,setpts=N/25/TB[v$i];"
done
last="v0"
xfades=(fade wipeleft circleopen slideleft radial wiperight diagtl circleclose horzopen dissolve smoothleft)
for k in $(seq 1 11); do
    graph+="[$last][v$k]xfade=transition=${xfades[$((k - 1))]}:duration=1:offset=$(( 3 * k - 1 ))[x$k];"
    last="x$k"
done
graph=${graph%;}

if [ "$KIND" = 7 ]; then
    OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mp4" --kind 7 --fps 25 --pan-zoom auto)
    FFMPEG=(ffmpeg -v error -nostdin "${inputs[@]}" -i "$WORK/music.mp3" -filter_complex "$graph"
            -map "[$last]" -map 12:a -t 36 -c:v libx264 -preset "$PRESET" -crf "$CRF" -r 25
            -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart -y "$WORK/ffmpeg.mp4")
    ext=mp4
else
    OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mpg" --kind 4 --pan-zoom auto)
    FFMPEG=(ffmpeg -v error -nostdin "${inputs[@]}" -i "$WORK/music.mp3" -filter_complex "$graph"
            -map "[$last]" -map 12:a -t 36 -target pal-dvd -aspect 4:3 -y "$WORK/ffmpeg.mpg")
    ext=mpg
fi

side_by_side "$WORK/ours.$ext" "$WORK/ffmpeg.$ext"
