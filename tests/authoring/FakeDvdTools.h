#pragma once

// Stand-ins for the outside tools: they record how they were run and act as
// the real ones do on success, or as told through FAKE_* variables.
inline const char *FakeSpumux = R"sh(#!/bin/sh
echo "$VIDEO_FORMAT $*" >> "$(dirname "$0")/spumux.calls"
cat
echo "INFO: PNG had 3 colors" >&2
if [ -n "$FAKE_SKIP" ]; then
  echo "ERR:  File x isn't a png" >&2
  echo "INFO: 0 subtitles added, 1 subtitles skipped, stream: 32, offset: 0.00" >&2
else
  echo "INFO: 1 subtitles added, 0 subtitles skipped, stream: 32, offset: 0.54" >&2
fi
)sh";

inline const char *FakeDvdauthor = R"sh(#!/bin/sh
echo "$VIDEO_FORMAT $*" >> "$(dirname "$0")/dvdauthor.calls"
dest=$(sed -n 's/.*dest="\([^"]*\)".*/\1/p' "$2" | head -n 1)
mkdir -p "$dest/VIDEO_TS"
if [ -n "$FAKE_FILL" ]; then
  dd if=/dev/zero of="$dest/VIDEO_TS/VTS_01_1.VOB" bs=65536 > /dev/null 2>&1
  echo "ERR:  Error 0 -- Success"
  exit 1
fi
echo "INFO: Scanning $dest/VIDEO_TS/VTS_01_0.IFO"
if [ -n "$FAKE_NO_VMGM" ]; then
  echo "ERR:  no video format specified for VMGM"
else
  touch "$dest/VIDEO_TS/VIDEO_TS.IFO"
  [ -n "$FAKE_ERR" ] && echo "ERR:  cannot jump to title #4"
fi
exit 0
)sh";
