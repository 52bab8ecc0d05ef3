#!/bin/sh
# Runs the whole program under a virtual X server: opens the sample project,
# takes a picture of the main window and converts a two-picture show.
# Usage: smoke.sh PICTAVIO WORKDIR [SCREENSHOT]
set -eu
PICTAVIO=$1
WORK=$2
SHOT=${3:-$WORK/pictavio-main.png}
export PATH=/usr/bin:/bin:$PATH
rm -rf "$WORK"
mkdir -p "$WORK"
"$PICTAVIO" --make-sample "$WORK/sample" >/dev/null
# Keep two pictures of the sample, each with a one-second transition.
python3 - "$WORK/sample/sample.psp" "$WORK/two.psp" <<'PY'
import sys
lines = open(sys.argv[1], newline='').read().replace('\r\n', '\n').split('\n')
count = int(lines[0].split('|')[0])
pictures = lines[1:1 + 2 * count]
rest = lines[1 + 2 * count:]
audio_count = int(rest[0])
audio = rest[1:1 + audio_count]
captions = rest[1 + audio_count:1 + audio_count + count]
out = ['2|', pictures[0], '118|1*1!', pictures[2], '61|1*1!', str(audio_count)] + audio + captions[:2]
open(sys.argv[2], 'w', newline='').write('\r\n'.join(out) + '\r\n')
PY
xvfb-run -a -s "-screen 0 1280x1024x24" "$PICTAVIO" "$WORK/two.psp" --screenshot "$SHOT" --smoke "$WORK/two.mpg"
test -s "$WORK/two.mpg"
test -s "$SHOT"
echo "smoke run: $(wc -c < "$WORK/two.mpg") bytes of MPEG, screenshot $SHOT"
