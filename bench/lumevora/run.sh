#!/usr/bin/env bash
# Whole DVD build of three 15 s clips (H.264/AAC 1280x720, MPEG-4/MP3 640x480,
# one DVD-compliant MPEG-2) into a PAL DVD folder with a one-page menu:
#   ours:     lumevora --build
#   baseline: ffmpeg -target pal-dvd per clip, one after the other, then an
#             equivalent one-page menu (still menu video, masks, spumux,
#             dvdauthor).
# Prints the median wall time and CPU time (user + system, children included)
# of RUNS runs (default 3) of each, their ratios, and lumevora's peak memory.
#   bench/lumevora/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
LUMEVORA="$BUILD_DIR/bin/lumevora"
RUNS=${RUNS:-3}
SECONDS_PER_CLIP=${SECONDS_PER_CLIP:-15}
export PATH=/usr/bin:/bin:$PATH
[ -x "$LUMEVORA" ] || { echo "$LUMEVORA is missing: build first" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CLIPS="$WORK/clips"
mkdir -p "$CLIPS"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

echo "Making the clips (${SECONDS_PER_CLIP} s each)..."
d=$SECONDS_PER_CLIP
ff -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$d" -f lavfi -i "sine=frequency=440:duration=$d" \
  -c:v libx264 -preset fast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 -shortest "$CLIPS/hd.mp4"
ff -f lavfi -i "mandelbrot=size=640x480:rate=25" -f lavfi -i "sine=frequency=330:duration=$d" -t "$d" \
  -c:v mpeg4 -q:v 4 -c:a libmp3lame -b:a 160k -ac 2 "$CLIPS/sd.avi"
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=$d" -f lavfi -i "sine=frequency=550:duration=$d" \
  -target pal-dvd -aspect 4:3 -ac 2 -shortest "$CLIPS/dvd.mpg"
CLIP_LIST=("$CLIPS/hd.mp4" "$CLIPS/sd.avi" "$CLIPS/dvd.mpg")

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }

ours() {
  local home="$WORK/ours-data"
  rm -rf "$home"
  XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$WORK/ours-config" "$LUMEVORA" --build "${CLIP_LIST[@]}" \
    --standard PAL --aspect 4:3 --header "Benchmark" >"$WORK/ours.log" 2>&1
  [ -f "$home/Tollavan/lumevora/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || { echo "our build failed" >&2; tail "$WORK/ours.log" >&2; exit 1; }
}

baseline() {
  local b="$WORK/base"
  rm -rf "$b"
  mkdir -p "$b"
  local i=0 titles=""
  for clip in "${CLIP_LIST[@]}"; do
    i=$((i + 1))
    ff -i "$clip" -target pal-dvd -aspect 4:3 "$b/t$i.mpg"
    titles+="<pgc><vob file=\"$b/t$i.mpg\"/><post>call menu;</post></pgc>"
  done
  # One menu page: a still picture as a 3 s menu video, its two masks, the
  # subpicture multiplexer and the authoring tool.
  ff -f lavfi -i "color=c=0x203040:size=720x576:rate=25:duration=3" -f lavfi -i "anullsrc=r=48000:cl=stereo" \
    -t 3 -target pal-dvd -aspect 4:3 "$b/m1.mpg"
  ff -f lavfi -i "color=c=0x010101:size=720x576" -frames:v 1 -pix_fmt rgb24 \
    -vf "drawbox=x=170:y=140:w=140:h=110:color=0xff0000:t=2,drawbox=x=395:y=140:w=140:h=110:color=0xff0000:t=2,drawbox=x=170:y=295:w=140:h=110:color=0xff0000:t=2" "$b/hl.png"
  ff -f lavfi -i "color=c=0x010101:size=720x576" -frames:v 1 -pix_fmt rgb24 \
    -vf "drawbox=x=170:y=140:w=140:h=110:color=0xffff00:t=2,drawbox=x=395:y=140:w=140:h=110:color=0xffff00:t=2,drawbox=x=170:y=295:w=140:h=110:color=0xffff00:t=2" "$b/sel.png"
  cat >"$b/spu.xml" <<XML
<subpictures><stream><spu start="00:00:00.0" end="00:00:00.0" highlight="$b/hl.png" select="$b/sel.png" transparent="010101" force="yes" autoorder="rows"><button x0="170" y0="140" x1="310" y1="250"/><button x0="395" y0="140" x1="535" y1="250"/><button x0="170" y0="295" x1="310" y1="405"/></spu></stream></subpictures>
XML
  VIDEO_FORMAT=PAL spumux "$b/spu.xml" <"$b/m1.mpg" >"$b/mm1.mpg" 2>"$b/spumux.log"
  cat >"$b/dvd.xml" <<XML
<dvdauthor dest="$b/dvd"><vmgm></vmgm><titleset><menus><pgc><vob file="$b/mm1.mpg" pause="5"/><button>jump title 1;</button><button>jump title 2;</button><button>jump title 3;</button></pgc></menus><titles><video format="pal" aspect="4:3"/>$titles</titles></titleset></dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$b/dvd.xml" >"$b/dvdauthor.log" 2>&1
  [ -f "$b/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || { echo "baseline build failed" >&2; tail "$b/dvdauthor.log" >&2; exit 1; }
}

# Wall and CPU seconds of one call of a function, children included: "wall cpu".
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" 2>>"$WORK/stderr"; } 2>"$WORK/time" || return 1
  awk '{print $1, $2 + $3}' "$WORK/time"
}

declare -a W_OURS W_BASE C_OURS C_BASE
for r in $(seq 1 "$RUNS"); do
  read -r w c < <(measure baseline) && [ -n "$w" ] || { cat "$WORK/stderr" >&2; exit 1; }
  W_BASE+=("$w"); C_BASE+=("$c")
  read -r w c < <(measure ours) && [ -n "$w" ] || { cat "$WORK/stderr" >&2; exit 1; }
  W_OURS+=("$w"); C_OURS+=("$c")
  printf 'run %d: baseline %.2f s wall %.2f s cpu, lumevora %.2f s wall %.2f s cpu\n' "$r" \
    "${W_BASE[-1]}" "${C_BASE[-1]}" "${W_OURS[-1]}" "${C_OURS[-1]}"
done
# One more build of ours for its peak memory (largest single process).
home="$WORK/ours-data"; rm -rf "$home"
XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$WORK/ours-config" /usr/bin/time -f '%M' -o "$WORK/peak" "$LUMEVORA" \
  --build "${CLIP_LIST[@]}" --standard PAL --aspect 4:3 --header "Benchmark" >/dev/null 2>&1
wb=$(median "${W_BASE[@]}"); wo=$(median "${W_OURS[@]}")
cb=$(median "${C_BASE[@]}"); co=$(median "${C_OURS[@]}")
printf 'median baseline: %.2f s wall, %.2f s cpu\n' "$wb" "$cb"
printf 'median lumevora: %.2f s wall, %.2f s cpu, peak %d MB\n' "$wo" "$co" $(($(cat "$WORK/peak") / 1024))
awk -v wo="$wo" -v wb="$wb" -v co="$co" -v cb="$cb" \
  'BEGIN {printf "ratio lumevora/baseline: %.3f wall, %.3f cpu (goal <= 0.55 wall)\n", wo / wb, co / cb}'
