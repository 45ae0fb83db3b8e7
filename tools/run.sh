#!/usr/bin/env bash
# Installs what building and running need and is missing (the run set of
# tools/install-deps.sh), builds the viewer and starts it from the folder
# where its data folder, terrain/, lies beside the executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}

bash "$root/tools/install-deps.sh" run
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quarvel

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY is not set); start the viewer from a desktop session" >&2
  exit 1
fi
cd "$build/bin"
exec ./quarvel
