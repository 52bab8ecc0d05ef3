#!/usr/bin/env bash
# Builds test suites with sanitizers, each kind in a build folder of its own,
# and runs them through CTest (so they get the same environment as the normal run):
#   AddressSanitizer + UndefinedBehaviorSanitizer: the media, picture decoding, project, archive and rendering suites
#   ThreadSanitizer: the suites that start threads (jobs, encoder, conversion, the whole build)
# Usage: scripts/sanitize.sh [asan|tsan|all]
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH=/usr/bin:/bin:$PATH
WHICH=${1:-all}
SUPP=$PWD/cmake/sanitizers

# CI's 30 minutes on two cores hold a second build of the media, picture decoding, project,
# archive and rendering suites, not of every suite; ASAN_SUITES=all runs them all.
ALL_SUITES="imaging_tests encoder_calls_tests encoder_run_tests encoder_h264_tests platform_tests widgets_tests
  transitions_tests transitions_widget_tests pvproject_tests render_tests pvconvert_tests pvwindows_tests
  lvproject_tests menus_test menu_tools_test conversion_tests conversion_media_tests authoring_test lumevora_cli_test
  dvd_build_test media_tests cli_tests player_tests player_ui_tests lvwindows_tests burner_test"
ASAN_SUITES=${ASAN_SUITES:-"media_tests imaging_tests encoder_run_tests conversion_media_tests pvproject_tests lvproject_tests render_tests"}
[ "$ASAN_SUITES" = all ] && ASAN_SUITES=$ALL_SUITES
# Every suite whose code starts threads: the jobs, the encoder's helper
# thread, the conversions' pool and the whole build.
TSAN_SUITES=${TSAN_SUITES:-"platform_tests encoder_run_tests conversion_tests authoring_test"}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

# build_and_test DIR SANITIZERS SUITES...
build_and_test() {
  local dir=$1 sanitizers=$2
  shift 2
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_BENCH=OFF \
    -DORVANTA_SANITIZE="$sanitizers" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target "$@"
  local labels
  labels="^($(echo "$@" | tr ' ' '|'))\$"
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" -L "$labels")
}

if [ "$WHICH" = asan ] || [ "$WHICH" = all ]; then
  # Leaks inside Qt's and fontconfig's caches are theirs and live for the
  # process; the suppressions name them so that our own leaks still fail.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$SUPP/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # shellcheck disable=SC2086
  build_and_test "${ASAN_DIR:-build-asan}" address,undefined $ASAN_SUITES
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

if [ "$WHICH" = tsan ] || [ "$WHICH" = all ]; then
  # QProcess forks from a process with threads and execs at once, which is safe.
  export TSAN_OPTIONS=suppressions=$SUPP/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0
  # shellcheck disable=SC2086
  build_and_test "${TSAN_DIR:-build-tsan}" thread $TSAN_SUITES
fi
