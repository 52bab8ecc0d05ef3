#!/usr/bin/env bash
# Picture quality of Lumevora's DVD conversion against `ffmpeg -target
# pal-dvd`, at the same video rate, on three generated sources:
#   noise   a test pattern under strong moving grain
#   pan     a slow zoom and pan over a detailed still picture
#   camera  a hand-held stand-in: a shaking view of a picture, a moving
#           object and sensor grain
# Each is 1280x720 at 25 fps (lossless FFV1), converted to PAL 16:9 (it fills
# the frame). Quality is measured with ffmpeg's psnr and ssim filters against
# the source scaled to 720x576 with the converter's scaler (bicubic).
#   bench/quality/run.sh [BUILD_DIR] [RUNS]
# Environment: SECONDS_PER_CLIP (default 8), BASELINE_BUILD (a build of an
# earlier Lumevora, timed and measured as "before"; it gets no --quality),
# SOURCES (default "noise pan camera"), CHOICES (default "fast best").
# Times are of a whole `lumevora --build` (conversion, a one-page menu and
# authoring), medians of RUNS runs; video rate in kbit/s from the packets.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
SECONDS_PER_CLIP=${SECONDS_PER_CLIP:-8}
export PATH=/usr/bin:/bin:$PATH
LUMEVORA="$BUILD_DIR/bin/lumevora"
[ -x "$LUMEVORA" ] || { echo "$LUMEVORA is missing: build the lumevora target first" >&2; exit 2; }
BASELINE=""
if [ -n "${BASELINE_BUILD:-}" ]; then
    BASELINE="$(cd "$BASELINE_BUILD" && pwd)/bin/lumevora"
    [ -x "$BASELINE" ] || { echo "$BASELINE is missing" >&2; exit 2; }
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
frames=$((SECONDS_PER_CLIP * 25))

echo "Making the sources (${SECONDS_PER_CLIP} s each)..."
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$SECONDS_PER_CLIP,noise=alls=10:allf=t+u" \
    -c:v ffv1 -pix_fmt yuv420p "$WORK/noise.mkv"
ff -f lavfi -i "mandelbrot=size=2560x1440:rate=1" \
    -f lavfi -i "cellauto=size=640x360:rate=1:rule=110:seed=7,scale=2560x1440:flags=bicubic" \
    -filter_complex "[0][1]blend=all_mode=overlay:all_opacity=0.35,noise=alls=10:allf=u:all_seed=3,gblur=sigma=0.7" \
    -frames:v 1 "$WORK/photo.png"
ff -loop 1 -i "$WORK/photo.png" \
    -vf "zoompan=z='1+0.002*on':x='iw/2-(iw/zoom/2)+on*1.5':y='ih/2-(ih/zoom/2)':d=1:s=1280x720:fps=25,format=yuv420p" \
    -frames:v "$frames" -c:v ffv1 "$WORK/pan.mkv"
ff -loop 1 -framerate 25 -i "$WORK/photo.png" -f lavfi -i "testsrc2=size=320x240:rate=25" -filter_complex \
    "[0]crop=1280:720:x='500+25*t+30*sin(2.1*t)':y='300+20*sin(1.7*t+1)',format=yuv420p[bg];[1]format=yuv420p[fg];[bg][fg]overlay=x='100+60*t':y='240+40*sin(t)',noise=alls=5:allf=t:all_seed=5,format=yuv420p" \
    -frames:v "$frames" -c:v ffv1 "$WORK/camera.mkv"
read -r -a SOURCES <<<"${SOURCES:-noise pan camera}"

# Prints "<wall s> <cpu s> <peak KiB>" of one run of the command.
measure() {
    local log="$WORK/time.log"
    /usr/bin/time -f "%e %U %S %M" -o "$log" "$@" >"$WORK/run.log" 2>&1 || { tail "$WORK/run.log" >&2; exit 1; }
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$log"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print a[m]; else print (a[m] + a[m + 1]) / 2 }'; }
# Average video rate of a file in kbit/s.
kbps() {
    ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" |
        awk -v n="$frames" '{ s += $1 } END { printf "%.0f", s * 8 / (n / 25) / 1000 }'
}
# "<psnr> <ssim>" of the video of $1 against source $2.
quality() {
    ffmpeg -hide_banner -nostdin -i "$1" -i "$2" -lavfi \
        "[0:v]setpts=PTS-STARTPTS,setsar=1,split[d1][d2];[1:v]scale=720:576:flags=bicubic,setpts=PTS-STARTPTS,setsar=1,split[r1][r2];[d1][r1]psnr;[d2][r2]ssim" \
        -f null - 2>&1 | awk '/PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
                              /SSIM/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
                              END { print p, s }'
}

# One build of one source; leaves the title in $WORK/<label>-<source>.vob.
ours() { # binary label source [quality]
    local bin=$1 label=$2 src=$3 home="$WORK/home-$2"
    rm -rf "$home"
    local args=(--build "$WORK/$src.mkv" --standard PAL --aspect 16:9 --header Bench)
    [ -n "${4:-}" ] && args+=(--quality "$4")
    XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen measure "$bin" "${args[@]}"
    cp "$(find "$home/data" -name VTS_01_1.VOB | head -1)" "$WORK/$label-$src.vob"
}
reference() { # source
    measure ffmpeg -hide_banner -loglevel error -nostdin -y -i "$WORK/$1.mkv" -an -target pal-dvd -aspect 16:9 \
        "$WORK/ffmpeg-$1.mpg"
    cp "$WORK/ffmpeg-$1.mpg" "$WORK/ffmpeg-$1.vob"
}

labels=(ffmpeg)
[ -n "$BASELINE" ] && labels+=(before)
read -r -a choices <<<"${CHOICES:-fast best}"
labels+=("${choices[@]}")
declare -A wall cpu rss
for src in "${SOURCES[@]}"; do
    for ((r = 1; r <= RUNS; r++)); do
        for label in "${labels[@]}"; do
            case $label in
            ffmpeg) line=$(reference "$src") ;;
            before) line=$(ours "$BASELINE" before "$src") ;;
            *) line=$(ours "$LUMEVORA" "$label" "$src" "$label") ;;
            esac
            read -r w c m <<<"$line"
            wall[$label-$src]+="$w "; cpu[$label-$src]+="$c "; rss[$label-$src]+="$m "
            echo "run $r $src $label: wall ${w}s, cpu ${c}s, peak $((m / 1024)) MiB"
        done
    done
done

echo
printf '%-7s %-7s %8s %9s %8s %8s %8s %8s %7s %8s\n' source choice kbit/s "rate diff" PSNR dPSNR SSIM wall "wall x" "cpu x"
for src in "${SOURCES[@]}"; do
    read -r p0 s0 <<<"$(quality "$WORK/ffmpeg-$src.vob" "$WORK/$src.mkv")"
    k0=$(kbps "$WORK/ffmpeg-$src.vob")
    # Time ratios are against the earlier build when there is one, else ffmpeg.
    base=${BASELINE:+before}; base=${base:-ffmpeg}
    bw=$(median ${wall[$base-$src]}); bc=$(median ${cpu[$base-$src]})
    for label in "${labels[@]}"; do
        read -r p s <<<"$(quality "$WORK/$label-$src.vob" "$WORK/$src.mkv")"
        k=$(kbps "$WORK/$label-$src.vob")
        w=$(median ${wall[$label-$src]}); c=$(median ${cpu[$label-$src]})
        awk -v src="$src" -v l="$label" -v k="$k" -v k0="$k0" -v p="$p" -v p0="$p0" -v s="$s" -v w="$w" -v bw="$bw" -v c="$c" -v bc="$bc" \
            'BEGIN { printf "%-7s %-7s %8d %+8.1f%% %8.2f %+8.2f %8.4f %7.1fs %6.2fx %7.2fx\n", src, l, k, (k - k0) * 100 / k0, p, p - p0, s, w, w / bw, c / bc }'
    done
done
echo "dPSNR and rate diff are against ffmpeg -target pal-dvd; time ratios against ${BASELINE:+the earlier build}${BASELINE:-ffmpeg}."
