#!/usr/bin/env bash
# The work window's cost on a build: the same three clips built by
#   window:       lumevora --window-smoke - (main window, four pages with the
#                 menu preview, the work window with its live table, bars and log)
#   command line: lumevora --build
# Prints the median wall time of RUNS runs (default 5) of each and the ratio.
#   bench/lvwindows/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
LUMEVORA="$BUILD_DIR/bin/lumevora"
RUNS=${RUNS:-5}
SECONDS_PER_CLIP=${SECONDS_PER_CLIP:-10}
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

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }

window() {
  rm -rf "$WORK/w"
  XDG_DATA_HOME="$WORK/w" XDG_CONFIG_HOME="$WORK/w/config" "$LUMEVORA" --window-smoke - "${CLIPS[@]}" \
    >"$WORK/window.log" 2>&1 || { echo "window build failed" >&2; tail "$WORK/window.log" >&2; exit 1; }
}
cli() {
  rm -rf "$WORK/c"
  XDG_DATA_HOME="$WORK/c" XDG_CONFIG_HOME="$WORK/c/config" "$LUMEVORA" --build "${CLIPS[@]}" \
    >"$WORK/cli.log" 2>&1 || { echo "command-line build failed" >&2; tail "$WORK/cli.log" >&2; exit 1; }
}

W=(); C=()
for r in $(seq "$RUNS"); do
  t0=$(now); window; t1=$(now); cli; t2=$(now)
  W+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')")
  C+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {print b - a}')")
done
mw=$(median "${W[@]}"); mc=$(median "${C[@]}")
echo "window build: median ${mw} s over $RUNS runs"
echo "lumevora --build: median ${mc} s over $RUNS runs"
awk -v w="$mw" -v c="$mc" 'BEGIN {printf "ratio window / command line: %.3f\n", w / c}'
