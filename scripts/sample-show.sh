#!/usr/bin/env bash
# Makes the built-in sample slideshow in OUTDIR and converts it to a PAL DVD
# MPEG with pictavio; prints the MPEG's path.
# Usage: scripts/sample-show.sh BUILD_DIR OUTDIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "Usage: $0 BUILD_DIR OUTDIR" >&2
  exit 2
fi
BUILD_DIR=$1
OUT=$2
PICTAVIO="$BUILD_DIR/bin/pictavio"
mkdir -p "$OUT"
"$PICTAVIO" --make-sample "$OUT" >/dev/null
"$PICTAVIO" --convert "$OUT/sample.psp" --output "$OUT/sample.mpg" --kind 4 >/dev/null
echo "Slideshow MPEG: $OUT/sample.mpg"
