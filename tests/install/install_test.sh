#!/usr/bin/env bash
# install_test.sh stage|run|validate BUILD_DIR WORK VERSION
#   stage:    cmake --install into WORK/prefix, then move the tree to WORK/moved
#   run:      the moved programs' --version, a slideshow conversion and a DVD build
#   validate: desktop-file-validate, appstreamcli, the MIME database and the manual pages
set -euo pipefail
MODE=$1 BUILD=$2 WORK=$3 VERSION=$4
export PATH=/usr/bin:/bin:$PATH
TREE=$WORK/moved

fail() { echo "FAIL: $*" >&2; exit 1; }

stage() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log"
  # A relocated tree must work as well as one left where it was installed.
  mv "$WORK/prefix" "$TREE"
  local f
  for f in bin/pictavio bin/lumevora \
      share/orvanta/nosound.mp3 share/orvanta/background.bmp share/orvanta/menu/arrow1pre.bmp \
      share/orvanta/help/index.html share/orvanta/help/lumevora.html \
      share/applications/com.zembrik.Pictavio.desktop share/applications/com.zembrik.Lumevora.desktop \
      share/metainfo/com.zembrik.Pictavio.metainfo.xml share/metainfo/com.zembrik.Lumevora.metainfo.xml \
      share/mime/packages/orvanta.xml share/man/man1/pictavio.1 share/man/man1/lumevora.1 \
      share/icons/hicolor/scalable/apps/com.zembrik.Pictavio.svg \
      share/icons/hicolor/48x48/apps/com.zembrik.Pictavio.png \
      share/icons/hicolor/128x128/apps/com.zembrik.Lumevora.png; do
    [ -s "$TREE/$f" ] || fail "$f is not installed"
  done
  echo "installed and moved to $TREE"
}

# Runs an installed program with nothing of the build in its environment or
# working folder: no ORVANTA_RESOURCES, a fresh home, the work folder as cwd.
installed() {
  (cd "$WORK/cwd" && env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
      XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" QT_QPA_PLATFORM=offscreen \
      "$TREE/bin/$@")
}

run() {
  [ -x "$TREE/bin/pictavio" ] || fail "no installed tree in $TREE"
  rm -rf "$WORK/home" "$WORK/cwd" "$WORK/out"
  mkdir -p "$WORK/home" "$WORK/cwd" "$WORK/out"
  local v
  v=$(installed pictavio --version) && [ "$v" = "pictavio $VERSION" ] || fail "pictavio --version printed '$v'"
  v=$(installed lumevora --version) && [ "$v" = "lumevora $VERSION" ] || fail "lumevora --version printed '$v'"

  installed pictavio --make-sample "$WORK/out/show" >/dev/null || fail "pictavio --make-sample"
  installed pictavio --convert "$WORK/out/show/sample.psp" --output "$WORK/out/show.mpg" --kind 4 >/dev/null \
    || fail "the installed pictavio did not convert the sample show"
  local codec
  codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height \
    -of default=noprint_wrappers=1 "$WORK/out/show.mpg" | tr '\n' ' ')
  [ "$codec" = "codec_name=mpeg2video width=720 height=576 " ] || fail "show.mpg is not PAL DVD video: '$codec'"

  # The DVD build reads the shipped background, arrows and silent track from
  # the moved tree's share/orvanta.
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -shortest "$WORK/out/clip.mp4"
  installed lumevora --build --standard PAL "$WORK/out/clip.mp4" >"$WORK/out/build.log" 2>&1 \
    || { cat "$WORK/out/build.log" >&2; fail "the installed lumevora did not build a DVD"; }
  [ -s "$WORK/home/data/Tollavan/lumevora/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || fail "no VIDEO_TS.IFO"
  # A build that cannot read a shipped file still ends (menus without sound);
  # its log then names the file it looked for.
  if grep -F "$TREE/share/orvanta" "$WORK/out/build.log" >&2; then
    fail "the installed lumevora missed a shipped resource"
  fi
  echo "installed programs ran from $TREE"
}

need() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 is missing (scripts/setup.sh installs $2)"; exit 77; }
}

validate() {
  need desktop-file-validate desktop-file-utils
  need appstreamcli appstream
  need update-mime-database shared-mime-info
  need man man-db
  local f out
  # One menu entry per program.
  out=$(cd "$TREE/share/applications" && ls -- *.desktop | tr '\n' ' ')
  [ "$out" = "com.zembrik.Lumevora.desktop com.zembrik.Pictavio.desktop " ] \
    || fail "the desktop entries installed are $out, not one per program"
  for f in "$TREE"/share/applications/*.desktop; do
    # Hints are advice, not faults; anything else fails.
    out=$(desktop-file-validate "$f" | grep -v ': hint: ' || true)
    [ -z "$out" ] || fail "desktop-file-validate $f: $out"
    grep -q "^Exec=$(basename "$f" .desktop | sed 's/com.zembrik.//' | tr A-Z a-z) %f$" "$f" \
      || fail "$f does not start its own program with the file"
  done
  for f in "$TREE"/share/metainfo/*.xml; do
    appstreamcli validate --no-net --no-color "$f" >"$WORK/appstream.log" 2>&1 \
      || { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate $f"; }
  done
  ! grep -rq "@[A-Z_]*@" "$TREE/share/metainfo" "$TREE/share/man" || fail "an unfilled @PLACEHOLDER@ was installed"

  # The project files map to their types through the installed MIME package.
  local mime=$WORK/mime
  rm -rf "$mime" && mkdir -p "$mime/packages"
  cp "$TREE/share/mime/packages/orvanta.xml" "$mime/packages/"
  # It reports broken XML on stderr and still exits 0; with the folder on the
  # search path it has nothing else to say.
  XDG_DATA_DIRS=$WORK update-mime-database "$mime" 2>"$WORK/mime.log" \
    || { cat "$WORK/mime.log" >&2; fail "update-mime-database"; }
  ! grep -q . "$WORK/mime.log" || { cat "$WORK/mime.log" >&2; fail "update-mime-database complained"; }
  grep -qx "application/x-pictavio-project:\*.psp" "$mime/globs" || fail "*.psp is not a Pictavio project"
  grep -qx "application/x-lumevora-project:\*.lvp" "$mime/globs" || fail "*.lvp is not a Lumevora project"
  grep -q "^MimeType=application/x-pictavio-project;" "$TREE/share/applications/com.zembrik.Pictavio.desktop" \
    || fail "Pictavio does not open its projects"
  grep -q "^MimeType=application/x-lumevora-project;" "$TREE/share/applications/com.zembrik.Lumevora.desktop" \
    || fail "Lumevora does not open its projects"

  for f in "$TREE"/share/man/man1/*.1; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null || echo "man failed")
    [ -z "$out" ] || fail "manual page $f: $out"
  done
  echo "desktop files, metainfo, MIME types and manual pages are valid"
}

"$MODE"
