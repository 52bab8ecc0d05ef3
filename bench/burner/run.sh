#!/usr/bin/env bash
# Writing a DVD folder of about SIZE_MB (default 4096) to an image file:
#   ours:     lumevora --burn --iso FILE (genisoimage streamed through libburn's
#             stdio: pseudo-drive, no copy on disk)
#   baseline: genisoimage -dvd-video -udf -o FILE on the same folder
# and the check of the written image against the folder:
#   ours:     lumevora --burn --iso FILE --verify, minus the write alone
#   yardstick: cmp of every file against a second copy (disk speed)
# Prints each run, the medians, the ratio and the peak resident memory
# (/usr/bin/time -v). Runs alternate so a drifting machine hits both alike.
# Large files are removed at the end.
#   bench/burner/run.sh [BUILD_DIR] [SIZE_MB]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "${1:-${BUILD_DIR:-build}}" && pwd)
SIZE_MB=${2:-${SIZE_MB:-4096}}
RUNS=${RUNS:-3}
LUMEVORA="$BUILD_DIR/bin/lumevora"
export PATH=/usr/bin:/bin:$PATH
[ -x "$LUMEVORA" ] || { echo "$LUMEVORA is missing: build first" >&2; exit 2; }
WORK=$(mktemp -d "${BENCH_TMP:-/var/tmp}/burner-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
need=$(( SIZE_MB * 3 + 512 ))
avail=$(df -Pm "$WORK" | awk 'NR==2 {print $4}')
[ "$avail" -gt "$need" ] || { echo "need ${need} MB free in $WORK, have ${avail} MB; give a smaller SIZE_MB" >&2; exit 2; }

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
DATA="$WORK/data"
DVD="$DATA/Tollavan/lumevora/dvd"
echo "Making a DVD folder of about ${SIZE_MB} MB..."
# A 10 s full-rate clip (about 11 MB) repeated into one title.
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=10" -f lavfi -i "sine=frequency=440:duration=10" \
  -target pal-dvd -aspect 4:3 -b:v 8500k -minrate 8500k -maxrate 8500k -shortest "$WORK/clip.mpg"
clip_mb=$(( $(stat -c %s "$WORK/clip.mpg") / 1048576 ))
loops=$(( SIZE_MB / (clip_mb > 0 ? clip_mb : 1) ))
ff -stream_loop "$((loops - 1))" -i "$WORK/clip.mpg" -c copy -f dvd "$WORK/long.mpg"
rm -f "$WORK/clip.mpg"
mkdir -p "$(dirname "$DVD")"
VIDEO_FORMAT=PAL dvdauthor -o "$DVD" -t "$WORK/long.mpg" >"$WORK/dvdauthor.log" 2>&1
VIDEO_FORMAT=PAL dvdauthor -o "$DVD" -T >>"$WORK/dvdauthor.log" 2>&1
rm -f "$WORK/long.mpg"
mkdir -p "$DVD/AUDIO_TS"
echo "DVD folder: $(du -sm "$DVD" | cut -f1) MB"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {print b - a}'; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }
peak() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }

ours() {
  rm -f "$WORK/ours.iso"
  XDG_DATA_HOME="$DATA" XDG_CONFIG_HOME="$WORK/config" /usr/bin/time -v -o "$WORK/ours.time" \
    "$LUMEVORA" --burn --iso "$WORK/ours.iso" "$@" >"$WORK/ours.log" 2>&1 \
    || { echo "our write failed" >&2; tail "$WORK/ours.log" >&2; exit 1; }
}
baseline() {
  rm -f "$WORK/base.iso"
  /usr/bin/time -v -o "$WORK/base.time" genisoimage -dvd-video -udf -quiet -V "NEW DISC" -o "$WORK/base.iso" "$DVD" \
    >"$WORK/base.log" 2>&1 || { echo "genisoimage failed" >&2; tail "$WORK/base.log" >&2; exit 1; }
}

declare -a T_OURS T_BASE T_VERIFY P_OURS P_BASE P_VERIFY
for r in $(seq 1 "$RUNS"); do
  t0=$(now); baseline; t1=$(now); T_BASE+=("$(elapsed "$t0" "$t1")"); P_BASE+=("$(peak "$WORK/base.time")")
  t0=$(now); ours; t1=$(now); T_OURS+=("$(elapsed "$t0" "$t1")"); P_OURS+=("$(peak "$WORK/ours.time")")
  t0=$(now); ours --verify; t1=$(now); T_VERIFY+=("$(elapsed "$t0" "$t1")"); P_VERIFY+=("$(peak "$WORK/ours.time")")
  grep -q "MATCHED" "$WORK/ours.log" || { echo "verify printed no result" >&2; exit 1; }
  printf 'run %d: genisoimage -o %.2f s, lumevora --burn --iso %.2f s, with --verify %.2f s\n' \
    "$r" "${T_BASE[-1]}" "${T_OURS[-1]}" "${T_VERIFY[-1]}"
done
[ "$(stat -c %s "$WORK/ours.iso")" = "$(stat -c %s "$WORK/base.iso")" ] || echo "note: image sizes differ" >&2

# Disk-speed yardstick for the check: read every source file and its copy in the image.
read_both() {
  local total=0
  while IFS= read -r -d '' f; do
    cat "$f" >/dev/null
    total=$(( total + $(stat -c %s "$f") ))
  done < <(find "$DVD" -type f -print0)
  cat "$WORK/ours.iso" >/dev/null
}
t0=$(now); read_both; t1=$(now); T_READ=$(elapsed "$t0" "$t1")

mb=$(( $(stat -c %s "$WORK/ours.iso") / 1048576 ))
mo=$(median "${T_OURS[@]}"); mb_=$(median "${T_BASE[@]}"); mv=$(median "${T_VERIFY[@]}")
echo
printf 'image: %d MB, %d runs each\n' "$mb" "$RUNS"
printf 'median genisoimage -o:            %.2f s  (%.0f MB/s), peak RSS %d kB\n' "$mb_" "$(awk -v m="$mb" -v t="$mb_" 'BEGIN {print m / t}')" "$(median "${P_BASE[@]}")"
printf 'median lumevora --burn --iso:     %.2f s  (%.0f MB/s), peak RSS %d kB\n' "$mo" "$(awk -v m="$mb" -v t="$mo" 'BEGIN {print m / t}')" "$(median "${P_OURS[@]}")"
printf 'ratio write / genisoimage:        %.2f\n' "$(awk -v a="$mo" -v b="$mb_" 'BEGIN {print a / b}')"
printf 'median with --verify:             %.2f s, peak RSS %d kB; the check alone %.2f s\n' "$mv" "$(median "${P_VERIFY[@]}")" "$(awk -v a="$mv" -v b="$mo" 'BEGIN {print a - b}')"
printf 'reading folder and image (cat):   %.2f s\n' "$T_READ"
