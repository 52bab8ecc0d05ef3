#!/usr/bin/env bash
# Builds a DVD folder with a menu from the given MPEG (or other video) files
# with `lumevora --build` and prints where it is.
#   scripts/sample-dvd.sh BUILD_DIR VIDEO...
# STANDARD (PAL or NTSC, default PAL) and ASPECT (4:3 or 16:9, default 4:3)
# may be set in the environment.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR VIDEO..." >&2
  exit 2
fi
BUILD_DIR=$1
shift
LUMEVORA="$BUILD_DIR/bin/lumevora"
if [ ! -x "$LUMEVORA" ]; then
  echo "$LUMEVORA is missing: build the project first" >&2
  exit 2
fi
# Debian's dvdauthor, spumux and ffmpeg, not stand-ins that may come first.
export PATH=/usr/bin:/bin:$PATH

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$LUMEVORA" --build "$@" --standard "${STANDARD:-PAL}" --aspect "${ASPECT:-4:3}" \
  --header "Orvanta sample DVD" --footer "Made with Pictavio and Lumevora" | tee "$log" || status=$?
dvd=$(tail -n 1 "$log")
if [ "$status" -ne 0 ]; then
  echo "DVD build failed (exit $status)" >&2
  exit "$status"
fi
echo "DVD folder: $dvd"
