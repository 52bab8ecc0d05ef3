#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
# ORVANTA_CMAKE_ARGS: further cache settings, applied to a new or an existing build folder.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVANTA_CMAKE_ARGS:-}
elif [ -n "${ORVANTA_CMAKE_ARGS:-}" ]; then
  cmake -S . -B "$BUILD_DIR" ${ORVANTA_CMAKE_ARGS}
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
