#!/usr/bin/env bash
# Builds the archive and project-file fuzzers with clang (libFuzzer + address
# sanitizer) and runs each for a bounded time. Not part of the normal build.
#
#   fuzz/lumevora/run.sh [seconds per fuzzer, default 120] [restore|temdat ...]
#
# Work folder: $FUZZ_OUT (default /tmp/lumevora-fuzz): binaries, corpora, logs.
set -euo pipefail
export PATH=/usr/bin:$PATH

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
secs=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(restore temdat)
out=${FUZZ_OUT:-/tmp/lumevora-fuzz}
mkdir -p "$out"

qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui)
qt_libs=$(pkg-config --libs Qt6Core Qt6Gui)
av_flags=$(pkg-config --cflags libavcodec libavformat libavutil libswscale libswresample)
av_libs="$(pkg-config --libs libavcodec libavformat libavutil libswscale libswresample) $(pkg-config --libs libheif)"
cxx=(clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address -I"$src" -DORVANTA_INSTALL_PREFIX=\"/usr/local\" $qt_flags $av_flags)

build() {
  local name=$1; shift
  if [ ! -x "$out/$name" ] || [ -n "$(find "$here" "$src/lumevora/project" "$src/common" -newer "$out/$name" -name '*.[ch]*' -print -quit)" ]; then
    echo "building $name"
    "${cxx[@]}" "$@" -o "$out/$name" $qt_libs $av_libs -lz
  fi
}

platform=("$src/common/platform/DialogService.cpp" "$src/common/platform/AppFolders.cpp" "$src/common/platform/TimeText.cpp"
          "$src/common/platform/DiskSpace.cpp" "$src/common/platform/RegularFile.cpp"
          "$src/common/platform/DeadProcess.cpp")
media=("$src/common/media/MediaError.cpp" "$src/common/media/MediaInput.cpp" "$src/common/media/MediaCodec.cpp"
       "$src/common/media/MediaImage.cpp")
imaging=("$src/common/imaging/PictureInfo.cpp" "$src/common/imaging/PcxReader.cpp" "$src/common/imaging/HeifReader.cpp")

for t in "${targets[@]}"; do
  case $t in
    restore) build restore_fuzzer "$here/restore_fuzzer.cpp" "$src/lumevora/project/backup.cpp" "${platform[@]}" ;;
    temdat) build temdat_fuzzer "$here/temdat_fuzzer.cpp" "$src/lumevora/project/DvdProject.cpp" \
              "$src/lumevora/project/backup.cpp" "${platform[@]}" "${imaging[@]}" "${media[@]}" ;;
    *) echo "unknown fuzzer: $t" >&2; exit 2 ;;
  esac
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  # The project code keeps its files under the data folder: keep those in the work folder too.
  export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=offscreen
  # The restore target lives under the temporary folder; a memory file system
  # makes each run several times faster.
  if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
  FUZZ_SEED_DIR="$corpus" "$out/${t}_fuzzer" -runs=0 "$corpus" > /dev/null 2>&1 || true
  echo "running $t for ${secs}s"
  rc=0
  (cd "$out" && "$out/${t}_fuzzer" -max_total_time="$secs" -rss_limit_mb=1024 -timeout=10 -max_len=65536 \
     -print_final_stats=1 "$corpus" > "$out/$t.log" 2>&1) || rc=$?
  grep -E "^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY|outside" "$out/$t.log" || true
  echo "$t: exit $rc"
  [ $rc -eq 0 ] || failed=1
done
echo "logs and corpora in $out"
exit ${failed:-0}
