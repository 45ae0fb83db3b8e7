#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quarvel need.
# Idempotent: asks apt only for what is missing, and says nothing when all is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  help2man lintian dpkg-dev appstream man-db libglib2.0-bin
  xvfb xauth x11-utils xdotool imagemagick openbox
  fonts-dejavu-core time valgrind desktop-file-utils
  tesseract-ocr tesseract-ocr-eng libxcb1-dev
  clang lld llvm libclang-rt-dev clang-format
  dbus-daemon at-spi2-core python3-pyatspi orca
  libgdal-dev gdal-bin libproj-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
