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

sources=(testsrc2 mandelbrot smptehdbars rgbtestsrc testsrc cellauto life yuvtestsrc testsrc2 mandelbrot smptebars rgbtestsrc)
for i in $(seq 0 11); do
    if (( i % 3 == 1 )); then size=1200x1600; else size=1600x1200; fi
    ffmpeg -v error -nostdin -f lavfi -i "${sources[$i]}=size=$size:rate=1" -frames:v 1 -q:v 3 -y "$WORK/photo$i.jpg"
done
ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=40" -f lavfi -i "sine=frequency=660:duration=40" \
    -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k -y "$WORK/music.mp3"

# The project: effects mixed over the families, 1 s transitions, 2 s intervals.
effects=(118 61 84 129 149 5 36 52 137 143 110 127)
{
    printf '12|\r\n'
    for i in $(seq 0 11); do printf '%s\r\n%s|1*2!\r\n' "$WORK/photo$i.jpg" "${effects[$i]}"; done
    printf '1\r\n%s\r\n' "$WORK/music.mp3"
    for i in $(seq 0 11); do printf '0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||\r\n'; done
} > "$WORK/show.psp"

# ffmpeg: photo k held for 4 s (the first for 3 s), 1 s xfades, 36 s in all.
xfades=(fade wipeleft circleopen slideleft radial wiperight diagtl circleclose horzopen dissolve smoothleft)
inputs=()
graph=""
for i in $(seq 0 11); do
    inputs+=(-i "$WORK/photo$i.jpg")
    frames=$(( i == 0 ? 75 : 100 ))
    graph+="[$i:v]scale=720:576:force_original_aspect_ratio=decrease,pad=720:576:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p,"
    graph+="loop=loop=$((frames - 1)):size=1:start=0,setpts=N/25/TB[v$i];"
done
prev="v0"
for k in $(seq 1 11); do
    offset=$(( 3 * k - 1 ))
    graph+="[$prev][v$k]xfade=transition=${xfades[$((k - 1))]}:duration=1:offset=$offset[x$k];"
    prev="x$k"
done
graph=${graph%;}

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mpg" --kind 4)
FFMPEG=(ffmpeg -v error -nostdin "${inputs[@]}" -i "$WORK/music.mp3" -filter_complex "$graph"
        -map "[$prev]" -map 12:a -t 36 -target pal-dvd -aspect 4:3 -y "$WORK/ffmpeg.mpg")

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
