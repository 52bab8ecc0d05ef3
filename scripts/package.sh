#!/usr/bin/env bash
# Builds the Debian package of both programs in ${BUILD_DIR:-build} (the same
# folder as scripts/build.sh, so an existing build is reused) and prints its path.
# Install it with: sudo apt-get install ./build/orvanta_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export PATH=/usr/bin:/bin:$PATH
BUILD_DIR=${BUILD_DIR:-build}
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$PWD/$BUILD_DIR"/orvanta_*.deb
