#!/usr/bin/env bash
# The main job on built-in sample input: installs what is missing, builds, makes
# a sample slideshow (pictures and music drawn by our own code), renders it to a
# PAL DVD MPEG with pictavio, then builds a DVD folder with a menu from that MPEG
# and a second sample clip with lumevora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=$(cd "${BUILD_DIR:-build}" && pwd)
export PATH=/usr/bin:/bin:$PATH
OUT=${SAMPLE_DIR:-$BUILD_DIR/sample}
mkdir -p "$OUT"
if [ -x scripts/sample-show.sh ]; then
  bash scripts/sample-show.sh "$BUILD_DIR" "$OUT"
fi
if [ -x scripts/sample-dvd.sh ] && [ -f "$OUT/sample.mpg" ]; then
  # A second, short clip so the disc has two titles and a real menu page.
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=4" \
    -f lavfi -i "sine=frequency=440:duration=4" -c:v mpeg4 -q:v 4 -c:a mp3 -shortest "$OUT/clip.avi"
  bash scripts/sample-dvd.sh "$BUILD_DIR" "$OUT/sample.mpg" "$OUT/clip.avi"
fi
