#!/usr/bin/env bash
# Encoder benchmark: our library against the ffmpeg command line, PAL DVD.
#   bench/encoder/run.sh [build dir] [runs]
# Pair 1: 250 distinct 720x576 frames. Pair 2: one picture held for 10 s.
# Both sides carry 10 s of silent MPEG audio (nosound.mp3 padded / anullsrc).
# The pairs run alternately; medians of wall-clock seconds and of processor
# seconds (user + system, which a busy machine disturbs less) are printed
# with the ratios ours/ffmpeg.
set -euo pipefail

BUILD=${1:-build}
RUNS=${2:-5}
export PATH=/usr/bin:$PATH
DRIVER="$BUILD/bin/encoder_bench"
SOUND="$BUILD/bin/resources/nosound.mp3"
[ -x "$DRIVER" ] || { echo "build the encoder_bench target first ($DRIVER)" >&2; exit 1; }
[ -f "$SOUND" ] || { echo "build the orvanta_resources target first ($SOUND)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$DRIVER" picture "$WORK/still.bmp"

# Runs one command; prints "<wall seconds> <processor seconds>".
measure() {
    local start end log cpu
    log="$WORK/log"
    start=$(date +%s%N)
    "$@" >"$log" 2>&1
    end=$(date +%s%N)
    # ours prints cpu=<s>; ffmpeg's -benchmark prints utime=<s> stime=<s>
    cpu=$(awk '/^cpu=/ { split($0, a, "="); print a[2] }
               /bench: utime=/ { for (i = 1; i <= NF; i++) { split($i, a, "="); if (a[1] == "utime" || a[1] == "stime") s += a[2] + 0 } print s }' "$log" | tail -1)
    echo "$(echo "scale=3; ($end - $start) / 1000000000" | bc) ${cpu:-0}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

FFMPEG_IN_AUDIO=(-f lavfi -i anullsrc=r=48000:cl=stereo)
FFMPEG_OUT=(-target pal-dvd -c:a mp2 -b:a 224k -t 10 -y)

declare -A results
for ((i = 0; i < RUNS; i++)); do
    results[ours_distinct]+="$(measure "$DRIVER" distinct "$WORK/ours.mpg" "$SOUND");"
    results[ffmpeg_distinct]+="$(measure ffmpeg -benchmark -nostdin -f lavfi -i testsrc2=size=720x576:rate=25 \
        "${FFMPEG_IN_AUDIO[@]}" -frames:v 250 "${FFMPEG_OUT[@]}" "$WORK/ffmpeg.mpg");"
    results[ours_still]+="$(measure "$DRIVER" still "$WORK/ours-still.mpg" "$SOUND");"
    results[ffmpeg_still]+="$(measure ffmpeg -benchmark -nostdin -loop 1 -framerate 25 -i "$WORK/still.bmp" \
        "${FFMPEG_IN_AUDIO[@]}" -frames:v 250 "${FFMPEG_OUT[@]}" "$WORK/ffmpeg-still.mpg");"
done

# column 1 wall, 2 processor
column_median() { tr ';' '\n' | awk -v c="$1" 'NF { print $c }' | median; }

echo "PAL DVD, 250 frames, medians of $RUNS alternating runs (seconds)"
for pair in distinct still; do
    ow=$(echo "${results[ours_$pair]}" | column_median 1)
    fw=$(echo "${results[ffmpeg_$pair]}" | column_median 1)
    oc=$(echo "${results[ours_$pair]}" | column_median 2)
    fc=$(echo "${results[ffmpeg_$pair]}" | column_median 2)
    printf '%-9s wall: ours %6.3f ffmpeg %6.3f ratio %.2f | processor: ours %6.3f ffmpeg %6.3f ratio %.2f\n' \
        "$pair" "$ow" "$fw" "$(echo "scale=4; $ow / $fw" | bc)" "$oc" "$fc" "$(echo "scale=4; $oc / $fc" | bc)"
done
