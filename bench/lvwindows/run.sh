#!/usr/bin/env bash
# The work window's cost on a build: the same three clips built by
#   window:       lumevora --window-smoke - (main window, four pages with the
#                 menu preview, the work window with its live table, bars and log)
#   command line: lumevora --build
# Prints the median wall and CPU time of RUNS runs (default 5) of each, side by
# side, and the ratios. Clips last SECONDS_PER_CLIP seconds (default 60): the
# window program's start-up and its page walk cost a fixed tenth of a CPU
# second, which very short clips would mistake for a cost of the build.
#   bench/lvwindows/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
LUMEVORA="$BUILD_DIR/bin/lumevora"
RUNS=${RUNS:-5}
SECONDS_PER_CLIP=${SECONDS_PER_CLIP:-60}
export PATH=/usr/bin:/bin:$PATH ORVANTA_RESOURCES="$BUILD_DIR/bin/resources"
[ -x "$LUMEVORA" ] || { echo "$LUMEVORA is missing: build first" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
d=$SECONDS_PER_CLIP
for i in 1 2 3; do
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$d" \
    -f lavfi -i "sine=frequency=$((220 * i)):duration=$d" -c:v mpeg4 -q:v 4 -c:a mp2 -shortest "$WORK/clip$i.avi"
done
CLIPS=("$WORK/clip1.avi" "$WORK/clip2.avi" "$WORK/clip3.avi")

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }

# Runs one build under /usr/bin/time; prints "wall cpu".
timed() {
  local log="$WORK/time.log"
  /usr/bin/time -f "%e %U %S" -o "$log" "$@" >"$WORK/build.log" 2>&1 ||
    { echo "build failed: $*" >&2; tail "$WORK/build.log" >&2; exit 1; }
  awk '{print $1, $2 + $3}' "$log"
}
window() {
  rm -rf "$WORK/w"
  XDG_DATA_HOME="$WORK/w" XDG_CONFIG_HOME="$WORK/w/config" timed "$LUMEVORA" --window-smoke - "${CLIPS[@]}"
}
cli() {
  rm -rf "$WORK/c"
  XDG_DATA_HOME="$WORK/c" XDG_CONFIG_HOME="$WORK/c/config" timed "$LUMEVORA" --build "${CLIPS[@]}"
}

WW=(); WC=(); CW=(); CC=()
for r in $(seq "$RUNS"); do
  read -r wall cpu < <(window); WW+=("$wall"); WC+=("$cpu")
  read -r wall cpu < <(cli); CW+=("$wall"); CC+=("$cpu")
  echo "run $r: window ${WW[-1]} s wall ${WC[-1]} s CPU; command line ${CW[-1]} s wall ${CC[-1]} s CPU"
done
mww=$(median "${WW[@]}"); mwc=$(median "${WC[@]}"); mcw=$(median "${CW[@]}"); mcc=$(median "${CC[@]}")
echo "window build: median ${mww} s wall, ${mwc} s CPU over $RUNS runs"
echo "lumevora --build: median ${mcw} s wall, ${mcc} s CPU over $RUNS runs"
awk -v a="$mww" -v b="$mcw" -v c="$mwc" -v d="$mcc" 'BEGIN {printf "ratio window / command line: %.3f wall, %.3f CPU\n", a / b, c / d}'
