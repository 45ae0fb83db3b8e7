#!/usr/bin/env bash
# The real viewer's rebuild at another vertical exaggeration: an imported
# raster flown over, E pressed REBUILDS (default 3) times, each timed from
# the key to the changed view, Shift+E between them giving the first picture
# back (build/e2e-artifacts/exaggeration/exaggeration.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
cmake --build "$build" --target quarvel make_terrain x11close control_geometry dem_cone drag_source >/dev/null
export QUARVEL_EXE=$build/bin/quarvel MAKE_TERRAIN=$build/bin/make_terrain X11CLOSE=$build/bin/x11close \
  CONTROL_GEOMETRY=$build/bin/control_geometry DEM_CONE=$build/bin/dem_cone DRAG_SOURCE=$build/bin/drag_source \
  E2E_DATA=$build/e2e-data/terrain E2E_ARTIFACTS=$build/e2e-artifacts QUARVEL_SOURCE_DIR=$root QUARVEL_BUILD_DIR=$build
[ -s "$E2E_DATA/heightmap.raw" ] || bash "$root/tests/e2e/run.sh" data
bash "$root/tests/e2e/run.sh" exaggeration
