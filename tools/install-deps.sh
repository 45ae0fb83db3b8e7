#!/usr/bin/env bash
# Installs the Debian packages that Quarvel needs, by set:
#   install-deps.sh run    building the viewer and running it (tools/run.sh)
#   install-deps.sh [test] everything: also testing, benchmarking, fuzzing and
#                          packaging it (tools/test.sh, tools/bench.sh)
# Idempotent: asks apt only for what is missing, and says nothing when all is there.
set -euo pipefail

# The plain build configures the tests and the benchmarks too (QUARVEL_TESTS
# and QUARVEL_BENCH are on by default), so their frameworks' headers are
# needed before the viewer is built: GoogleTest, Google Benchmark, xcb's
# (found through pkg-config). The viewer watches its X connection through
# Xlib and xcb, whose headers it needs too. The importer, make_terrain, builds with GDAL and
# makes the viewer's default data; the status line's whereabouts need PROJ;
# help2man makes the importer's man page.
run_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libpng-dev
  libproj-dev libgdal-dev
  libgtest-dev libbenchmark-dev libxcb1-dev libx11-dev
  help2man
)
test_packages=(
  libgmock-dev gdal-bin
  lintian dpkg-dev appstream man-db libglib2.0-bin shared-mime-info
  xvfb xauth x11-utils xdotool imagemagick openbox
  fonts-dejavu-core time valgrind desktop-file-utils
  clang lld llvm libclang-rt-dev clang-format
  dbus-daemon at-spi2-core python3-pyatspi orca
)

case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: tools/install-deps.sh [run|test]; run: what building and running need; test (the default): everything" >&2
    exit 2
    ;;
esac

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
