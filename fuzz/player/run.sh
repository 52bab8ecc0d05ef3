#!/usr/bin/env bash
# Builds the player's fuzzers with clang (libFuzzer + address sanitizer) and
# runs each for a bounded time. Not part of the normal build.
#
#   fuzz/player/run.sh [seconds per fuzzer, default 120] [output|m3u ...]
#
# Work folder: $FUZZ_OUT (default /tmp/player-fuzz): binaries, corpora, logs.
set -euo pipefail
export PATH=/usr/bin:$PATH

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
secs=${1:-120}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(output m3u)
out=${FUZZ_OUT:-/tmp/player-fuzz}
mkdir -p "$out/moc"

qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs="$(pkg-config --libs Qt6Core) $(pkg-config --libs libavformat libavcodec libavutil)"
moc=$(qmake6 -query QT_HOST_LIBEXECS 2>/dev/null)/moc
[ -x "$moc" ] || moc=/usr/lib/qt6/libexec/moc
cxx=(clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address -I"$src" -I"$out/moc"
     -DORVANTA_INSTALL_PREFIX=\"/usr/local\" $qt_flags)

player=$src/lumevora/player
platform=("$src/common/platform/AppFolders.cpp" "$src/common/platform/TimeText.cpp"
          "$src/common/platform/ConsoleRunner.cpp" "$src/common/platform/Job.cpp"
          "$src/common/platform/NumberLocale.cpp" "$src/common/platform/RegularFile.cpp" "$player/DvdNav.cpp"
          "$src/common/media/MediaInput.cpp" "$src/common/media/MediaError.cpp")

# The player's QObject classes need their meta-object code.
mocs=()
for h in "$player/Core.h" "$player/plist.h" "$player/Log.h" "$player/MplayerJob.h" "$src/common/platform/Job.h"; do
  name=moc_$(basename "$h" .h).cpp
  "$moc" -I"$src" "$h" -o "$out/moc/$name"
  mocs+=("$out/moc/$name")
done

build() {
  local name=$1; shift
  if [ ! -x "$out/$name" ] || [ -n "$(find "$here" "$player" "$src/common/platform" -newer "$out/$name" -name '*.[ch]*' -print -quit)" ]; then
    echo "building $name"
    "${cxx[@]}" "$@" "${mocs[@]}" -o "$out/$name" $qt_libs
  fi
}

core_sources=("$player/Core.cpp" "$player/Config.cpp" "$player/Info.cpp" "$player/Locale.cpp" "$player/Log.cpp"
              "$player/MplayerJob.cpp" "$player/plist.cpp" "$player/Target.cpp" "${platform[@]}")

for t in "${targets[@]}"; do
  case $t in
    output) build output_fuzzer "$here/output_fuzzer.cpp" "${core_sources[@]}" ;;
    m3u) build m3u_fuzzer "$here/m3u_fuzzer.cpp" "${core_sources[@]}" ;;
    *) echo "unknown fuzzer: $t" >&2; exit 2 ;;
  esac
  corpus="$out/corpus-$t"
  mkdir -p "$corpus"
  export XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config"
  if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
  FUZZ_SEED_DIR="$corpus" "$out/${t}_fuzzer" -runs=0 "$corpus" > /dev/null 2>&1 || true
  echo "running $t for ${secs}s"
  rc=0
  (cd "$out" && "$out/${t}_fuzzer" -max_total_time="$secs" -rss_limit_mb=1024 -timeout=10 -max_len=65536 \
     -print_final_stats=1 "$corpus" > "$out/$t.log" 2>&1) || rc=$?
  grep -E "^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY" "$out/$t.log" || true
  echo "$t: exit $rc"
  [ $rc -eq 0 ] || failed=1
done
echo "logs and corpora in $out"
exit ${failed:-0}
