#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are not touched, apt is not even asked.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins
  libqt6svg6 qt6-tools-dev-tools libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  zlib1g-dev libjpeg62-turbo-dev libheif-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  ffmpeg dvdauthor mplayer lsdvd tesseract-ocr tesseract-ocr-eng
  libburn-dev libisofs-dev genisoimage
  locales-all fonts-dejavu-core fontconfig xvfb xauth clang libclang-rt-14-dev
  qt6-svg-dev clang-format file dpkg-dev desktop-file-utils appstream shared-mime-info man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
