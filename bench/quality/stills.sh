#!/usr/bin/env bash
# Held-still quality of `pictavio --convert` (PAL DVD) on the slideshow of
# bench/pictavio/run.sh: 12 JPEG photos of 1600x1200 or 1200x1600, 1 s
# transitions, 2 s intervals. The middle frame of each held photo is compared
# (ffmpeg psnr and ssim, YUV 4:2:0) with the photo decoded at full size and
# fitted into 720x576 by the slideshow's own filter (Hermite), uncoded.
#   bench/quality/stills.sh [BUILD_DIR]
# BASELINE_BUILD: a build of an earlier Pictavio, measured as "before".
# Needs the pictavio and still_reference targets.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
export PATH=/usr/bin:/bin:$PATH
for tool in pictavio still_reference; do
    [ -x "$BUILD_DIR/bin/$tool" ] || { echo "build the $tool target first" >&2; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The show, as bench/pictavio/run.sh makes it.
sources=(testsrc2 mandelbrot smptehdbars rgbtestsrc testsrc cellauto life yuvtestsrc testsrc2 mandelbrot smptebars rgbtestsrc)
for i in $(seq 0 11); do
    if (( i % 3 == 1 )); then size=1200x1600; else size=1600x1200; fi
    ffmpeg -v error -nostdin -f lavfi -i "${sources[$i]}=size=$size:rate=1" -frames:v 1 -q:v 3 -y "$WORK/photo$i.jpg"
    QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/still_reference" "$WORK/photo$i.jpg" "$WORK/ref$i.png"
done
ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=40" -f lavfi -i "sine=frequency=660:duration=40" \
    -filter_complex "[0][1]amerge=inputs=2" -c:a libmp3lame -b:a 192k -y "$WORK/music.mp3"
effects=(118 61 84 129 149 5 36 52 137 143 110 127)
{
    printf '12|\r\n'
    for i in $(seq 0 11); do printf '%s\r\n%s|1*2!\r\n' "$WORK/photo$i.jpg" "${effects[$i]}"; done
    printf '1\r\n%s\r\n' "$WORK/music.mp3"
    for i in $(seq 0 11); do printf '0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||\r\n'; done
} > "$WORK/show.psp"

# Photo 0 is alone from 0 s to 2 s, photo k from 3k s to 3k+2 s: their middles.
select=""
for i in $(seq 0 11); do select+="eq(n\\,$(( i == 0 ? 25 : 75 * i + 25 )))+"; done
select=${select%+}

measure() { # label pictavio
    local label=$1 pictavio=$2
    QT_QPA_PLATFORM=offscreen "$pictavio" --convert "$WORK/show.psp" --output "$WORK/$label.mpg" --kind 4 >/dev/null
    rm -f "$WORK/$label"-*.png
    ffmpeg -v error -nostdin -i "$WORK/$label.mpg" -vf "select='$select'" -vsync 0 -start_number 0 "$WORK/$label-%d.png"
    local sum_p=0 sum_s=0 line p s
    for i in $(seq 0 11); do
        line=$(ffmpeg -hide_banner -nostdin -i "$WORK/$label-$i.png" -i "$WORK/ref$i.png" -lavfi \
            "[0]format=yuv420p,split[a1][a2];[1]format=yuv420p,split[b1][b2];[a1][b1]psnr;[a2][b2]ssim" -f null - 2>&1)
        p=$(grep -o 'average:[0-9.inf]*' <<<"$line" | head -1 | cut -d: -f2)
        s=$(grep -o 'All:[0-9.]*' <<<"$line" | head -1 | cut -d: -f2)
        printf '%-7s photo %2d: PSNR %6.2f dB, SSIM %.4f\n' "$label" "$i" "$p" "$s"
        sum_p=$(awk -v a="$sum_p" -v b="$p" 'BEGIN { print a + b }')
        sum_s=$(awk -v a="$sum_s" -v b="$s" 'BEGIN { print a + b }')
    done
    awk -v l="$label" -v p="$sum_p" -v s="$sum_s" 'BEGIN { printf "%-7s mean PSNR %.2f dB, mean SSIM %.4f\n", l, p / 12, s / 12 }'
}

if [ -n "${BASELINE_BUILD:-}" ]; then
    measure before "$(cd "$BASELINE_BUILD" && pwd)/bin/pictavio"
fi
measure after "$BUILD_DIR/bin/pictavio"
