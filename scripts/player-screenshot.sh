#!/usr/bin/env bash
# Makes docs/player.png: the player window playing a generated clip under Xvfb.
#
#   scripts/player-screenshot.sh [BUILD]   (default: build)
set -euo pipefail
export PATH=/usr/bin:/bin:$PATH

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 640 x 360 test picture; the window fits its display area to it.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=30" \
  -c:v mpeg4 -q:v 3 "$work/Garden walk.avi"
# Xvfb has no sound card: no audio output.
mkdir -p "$work/config/Zembrik"
printf '[Veltro]\nAudioOut=nosound\n' > "$work/config/Zembrik/Veltro.ini"

cat > "$work/grab.sh" <<GRAB
#!/usr/bin/env bash
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
"$build/bin/lumevora" --play "$work/Garden walk.avi" > "$work/run.log" 2>&1 &
pid=\$!
sleep 8
ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1024x768 -i "\$DISPLAY" -frames:v 1 "$work/full.png"
kill \$pid; wait \$pid || true
GRAB
chmod +x "$work/grab.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/grab.sh"
# Without a window manager the window sits at the top left: 640 x 360 video and the 73-pixel control panel.
ffmpeg -hide_banner -loglevel error -y -i "$work/full.png" -vf crop=640:433:0:0 "$root/docs/player.png"
echo "wrote $root/docs/player.png"
