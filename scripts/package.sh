#!/usr/bin/env bash
# Builds the Debian package of both programs into ${BUILD_DIR:-build-package}
# (programs only: no tests, no benchmarks) and prints its path.
# Install it with: sudo apt-get install ./orvanta_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PATH=/usr/bin:/bin:$PATH
BUILD_DIR=${BUILD_DIR:-build-package}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$PWD/$BUILD_DIR"/orvanta_*.deb
