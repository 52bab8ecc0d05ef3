#!/bin/sh
# Runs Lumevora under a virtual X server: adds three generated clips, walks
# the four wizard pages and builds the disc, saving a picture of each step.
# Usage: smoke.sh LUMEVORA WORKDIR [SHOTS]
set -eu
LUMEVORA=$1
WORK=$2
SHOTS=${3:-$WORK/shots}
export PATH=/usr/bin:/bin:$PATH
rm -rf "$WORK"
mkdir -p "$WORK"
for i in 1 2 3; do
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=$((i + 1))" \
    -f lavfi -i "sine=frequency=$((200 * i)):duration=$((i + 1))" -c:v mpeg4 -c:a mp2 -shortest "$WORK/clip$i.avi"
done
xvfb-run -a -s "-screen 0 1280x1024x24" "$LUMEVORA" --window-smoke "$SHOTS" "$WORK/clip1.avi" "$WORK/clip2.avi" "$WORK/clip3.avi"
for f in step1 step2 step3 step4 work-table work; do test -s "$SHOTS/lumevora-$f.png"; done
test -s "$XDG_DATA_HOME/Tollavan/lumevora/dvd/VIDEO_TS/VIDEO_TS.IFO"
lsdvd "$XDG_DATA_HOME/Tollavan/lumevora/dvd" | grep -c "^Title:" | grep -qx 3
echo "smoke run: disc with 3 titles, pictures in $SHOTS"
