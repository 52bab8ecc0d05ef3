#!/usr/bin/env bash
# Cost of the scene pages: a PAL disc of 10 DVD-ready titles of 5:10 (copies
# of one 10 s piece, so nothing is converted) with a chapter every minute
# (6 chapters each), built twice:
#   titles: --no-scene-menus (the title pages alone, 3 at 4 per page)
#   scenes: the title pages and 20 scene pages (chapter pictures, start times)
# Prints the median wall time of RUNS runs (default 3) of the menu part of each
# build (from its first menu step to the authoring tool's start: pictures,
# masks, menu videos, subpicture multiplexer) and their ratio.
#   bench/lumevora/menus.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
LUMEVORA="$BUILD_DIR/bin/lumevora"
RUNS=${RUNS:-3}
export PATH=/usr/bin:/bin:$PATH
[ -x "$LUMEVORA" ] || { echo "$LUMEVORA is missing: build first" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=10" -f lavfi -i "sine=frequency=440:duration=10" \
  -target pal-dvd -b:v 300k -aspect 4:3 -c:a ac3 -b:a 96k -shortest "$WORK/piece.mpg"
ff -stream_loop 30 -i "$WORK/piece.mpg" -c copy -f dvd "$WORK/title.mpg"
TITLES=()
for i in $(seq 1 10); do
  ln "$WORK/title.mpg" "$WORK/title$i.mpg"
  TITLES+=("$WORK/title$i.mpg")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }

# Seconds from the first menu step to the authoring tool's command line.
menu_seconds() {
  local home="$WORK/data"
  rm -rf "$home"
  XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$WORK/config" "$LUMEVORA" --build "${TITLES[@]}" --standard PAL \
    --aspect 4:3 --chapters 1 "$@" 2>&1 | while IFS= read -r line; do
    # The shell's own clock: a date process per line would lag behind the
    # build's output and time the reading of the log rather than the build.
    printf '%s %s\n' "${EPOCHREALTIME/,/.}" "$line"
  done >"$WORK/log"
  [ -f "$home/Tollavan/lumevora/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || { echo "build failed" >&2; tail "$WORK/log" >&2; exit 1; }
  awk '/Creating scene thumbnails|Creating menu picture highlight/ && !s {s=$1}
       / -x .*dvd\.xml/ && !e {e=$1} END {printf "%.2f\n", e - s}' "$WORK/log"
}

titles=() scenes=()
for _ in $(seq 1 "$RUNS"); do
  titles+=("$(menu_seconds --no-scene-menus)")
  scenes+=("$(menu_seconds)")
done
t=$(median "${titles[@]}")
s=$(median "${scenes[@]}")
pages=$(grep -c '^[0-9.]* menu [0-9]*$' "$WORK/log" || true)
echo "title menu alone (3 pages):   ${t} s   (runs: ${titles[*]})"
echo "with scene pages (${pages} pages): ${s} s   (runs: ${scenes[*]})"
awk -v t="$t" -v s="$s" 'BEGIN {printf "ratio: %.2f (goal: below 2)\n", s / t}'
