#!/usr/bin/env bash
# Builds the project-file and caption fuzzers with clang (libFuzzer + address
# sanitizer) and runs each for a bounded time with bounded memory. Not part of
# the normal build or CI.
#
#   fuzz/pictavio/run.sh [seconds per fuzzer, default 120] [project|caption ...]
#
# Work folder: $FUZZ_OUT (default /tmp/pictavio-fuzz): binaries, corpora, logs.
set -euo pipefail
export PATH=/usr/bin:$PATH

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
secs=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(project caption)
out=${FUZZ_OUT:-/tmp/pictavio-fuzz}
mkdir -p "$out"

qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui)
qt_libs="$(pkg-config --libs Qt6Core Qt6Gui) $(pkg-config --libs libheif)"
cxx=(clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address -I"$src" -DORVANTA_INSTALL_PREFIX='"/usr/local"' $qt_flags)

build() {
  local name=$1; shift
  if [ ! -x "$out/$name" ] || [ -n "$(find "$here" "$src/pictavio/project" "$src/pictavio/pictures" "$src/common" -newer "$out/$name" -name '*.[ch]*' -print -quit)" ]; then
    echo "building $name"
    "${cxx[@]}" "$@" -o "$out/$name" $qt_libs
  fi
}

pictures=("$src/pictavio/pictures/CaptionRecord.cpp" "$src/pictavio/pictures/PictureList.cpp")
common=("$src/common/platform/TimeText.cpp" "$src/common/imaging/PictureInfo.cpp" "$src/common/imaging/PcxReader.cpp"
        "$src/common/imaging/HeifReader.cpp" "$src/common/platform/RegularFile.cpp")

seed() {
  local corpus=$1 t=$2
  # Seeds are rewritten each run; what the fuzzer found stays beside them.
  case $t in
    project)
      printf '2|/tmp/first.png\r\n/tmp/a.png\r\n118|2*3!\r\n/tmp/b.jpg\r\n7\r\n1\r\n/tmp/m.mp3\r\n0|0|18|12632256|0|0|1|1|4194368|1|Hi|0|0|Arial||\r\n\r\n' > "$corpus/seed1"
      printf '3\n/x\n|*!\n' > "$corpus/seed2"
      # Decimal commas, refused times and pictures or music that are FIFOs.
      printf '2|/tmp/first.png\r\n/tmp/a.png\r\n2,5|2*3!0.1,0.1,0.9,0.9\r\n/tmp/fifo\r\nNaN\r\n1\r\n/tmp/fifo.mp3\r\n' > "$corpus/seed3"
      printf '1|\r\n/dev/stdin\r\n-5|1,5*2\r\n0\r\n' > "$corpus/seed4" ;;
    caption)
      printf '0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||' > "$corpus/seed1"
      printf '0|0|18|255|||1|1|0|0|Hi|0|0|Arial||' > "$corpus/seed2" ;;
  esac
}

failed=0
for t in "${targets[@]}"; do
  case $t in
    project) build project_fuzzer "$here/project_fuzzer.cpp" "$src/pictavio/project/ProjectReader.cpp" \
               "$src/pictavio/project/DiskName.cpp" "$src/common/platform/AppFolders.cpp" \
               "$src/pictavio/project/Slideshow.cpp" "${pictures[@]}" "${common[@]}" ;;
    caption) build caption_fuzzer "$here/caption_fuzzer.cpp" "${pictures[@]}" "$src/common/platform/TimeText.cpp" ;;
    *) echo "unknown fuzzer: $t" >&2; exit 2 ;;
  esac
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  seed "$corpus" "$t"
  echo "running $t for ${secs}s"
  rc=0
  (cd "$out" && QT_QPA_PLATFORM=offscreen "$out/${t}_fuzzer" -max_total_time="$secs" -rss_limit_mb=1024 \
     -timeout=10 -max_len=65536 -print_final_stats=1 "$corpus" > "$out/$t.log" 2>&1) || rc=$?
  grep -E "^#[0-9]+ *(DONE|INITED)|^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY" "$out/$t.log" || true
  echo "$t: exit $rc"
  [ $rc -eq 0 ] || failed=1
done
echo "logs and corpora in $out"
exit $failed
