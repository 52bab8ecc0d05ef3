#!/usr/bin/env bash
# Held-still quality of `pictavio --convert` (PAL DVD) on the slideshow of
# bench/pictavio/run.sh: 12 JPEG photos of 1600x1200 or 1200x1600, 1 s
# transitions, 2 s intervals. The middle frame of each held photo is compared
# (ffmpeg psnr and ssim, YUV 4:2:0) with the photo decoded at full size and
# fitted into 720x576 by the slideshow's own filter (Hermite), uncoded.
#   bench/quality/stills.sh [BUILD_DIR]
# BASELINE_BUILD: a build of an earlier Pictavio, measured as "before".
# Needs the pictavio and still_reference targets (and jpeg_progressive for
# PHOTOS=progressive; PHOTOS as in bench/pictavio/show.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
export PATH=/usr/bin:/bin:$PATH
JPEG_PROGRESSIVE="$BUILD_DIR/bin/jpeg_progressive" # for PHOTOS=progressive
for tool in pictavio still_reference; do
    [ -x "$BUILD_DIR/bin/$tool" ] || { echo "build the $tool target first" >&2; exit 2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The show of bench/pictavio/run.sh, and each photo fitted uncoded.
# shellcheck source=bench/pictavio/show.sh
source bench/pictavio/show.sh
make_show "$WORK"
for i in $(seq 0 11); do
    QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/still_reference" "$WORK/photo$i.jpg" "$WORK/ref$i.png"
done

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
