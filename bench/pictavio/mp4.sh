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
    graph+="[$i:v]scale=1920:1080:force_original_aspect_ratio=decrease,pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p,"
    graph+="loop=loop=$((frames - 1)):size=1:start=0,setpts=N/25/TB[v$i];"
done
prev="v0"
for k in $(seq 1 11); do
    offset=$(( 3 * k - 1 ))
    graph+="[$prev][v$k]xfade=transition=${xfades[$((k - 1))]}:duration=1:offset=$offset[x$k];"
    prev="x$k"
done
graph=${graph%;}

OURS=("$PICTAVIO" --convert "$WORK/show.psp" --output "$WORK/ours.mp4" --kind 7 --fps 25)
FFMPEG=(ffmpeg -v error -nostdin "${inputs[@]}" -i "$WORK/music.mp3" -filter_complex "$graph"
        -map "[$prev]" -map 12:a -t 36 -c:v libx264 -preset "$PRESET" -crf "$CRF" -r 25
        -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart -y "$WORK/ffmpeg.mp4")

# Prints "<wall seconds> <CPU seconds> <peak KiB>" of one run.
measure() {
    local log="$WORK/measure.log"
    /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
                /User time \(seconds\)/ { cpu += $2 }
                /System time \(seconds\)/ { cpu += $2 }
                /Maximum resident set size/ { rss = $2 }
                END { print wall, cpu, rss }' "$log"
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ours_wall=""; ours_cpu=""; ours_rss=""; ffmpeg_wall=""; ffmpeg_cpu=""; ffmpeg_rss=""
for ((r = 1; r <= RUNS; r++)); do
    read -r wall cpu rss <<<"$(measure "${OURS[@]}")"
    ours_wall+="$wall "; ours_cpu+="$cpu "; ours_rss+="$rss "
    echo "run $r pictavio: ${wall}s wall, ${cpu}s CPU, peak ${rss} KiB"
    read -r wall cpu rss <<<"$(measure "${FFMPEG[@]}")"
    ffmpeg_wall+="$wall "; ffmpeg_cpu+="$cpu "; ffmpeg_rss+="$rss "
    echo "run $r ffmpeg:   ${wall}s wall, ${cpu}s CPU, peak ${rss} KiB"
done

ow=$(echo "$ours_wall" | median); fw=$(echo "$ffmpeg_wall" | median)
oc=$(echo "$ours_cpu" | median); fc=$(echo "$ffmpeg_cpu" | median)
orss=$(echo "$ours_rss" | median); frss=$(echo "$ffmpeg_rss" | median)
facts() { ffprobe -v error -show_entries format=duration,size -of csv=p=0 "$1"; }
echo "outputs (seconds, bytes): pictavio $(facts "$WORK/ours.mp4"), ffmpeg $(facts "$WORK/ffmpeg.mp4")"
echo "median wall: pictavio ${ow}s, ffmpeg ${fw}s, ratio $(echo "scale=3; $ow / $fw" | bc)"
echo "median CPU: pictavio ${oc}s, ffmpeg ${fc}s, ratio $(echo "scale=3; $oc / $fc" | bc)"
echo "median peak memory: pictavio $((orss / 1024)) MiB, ffmpeg $((frss / 1024)) MiB"
