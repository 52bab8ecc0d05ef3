#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Warnings are errors here (and so in CI); a plain build.sh keeps them warnings.
ORVANTA_CMAKE_ARGS="-DORVANTA_WERROR=ON ${ORVANTA_CMAKE_ARGS:-}" bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
# Debian's tools first: /usr/local/bin may hold stand-ins.
export PATH=/usr/bin:/bin:$PATH
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
