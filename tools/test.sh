#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. The tests
# that need a display run under an Xvfb server that this script starts itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

. "$root/tools/xvfb.sh"
start_xvfb
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
