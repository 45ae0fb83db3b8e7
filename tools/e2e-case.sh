#!/usr/bin/env bash
# e2e-case.sh CASE: one end-to-end case of the suite, run on its own against
# the build in QUARVEL_BUILD (default build/ here), with the environment the
# suite gives it; the default data is made first when the build has none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
cmake --build "$build" --target quarvel make_terrain x11close control_geometry dem_cone drag_source >/dev/null
export QUARVEL_EXE=$build/bin/quarvel MAKE_TERRAIN=$build/bin/make_terrain X11CLOSE=$build/bin/x11close \
  CONTROL_GEOMETRY=$build/bin/control_geometry DEM_CONE=$build/bin/dem_cone DRAG_SOURCE=$build/bin/drag_source \
  E2E_DATA=$build/e2e-data/terrain E2E_ARTIFACTS=$build/e2e-artifacts QUARVEL_SOURCE_DIR=$root QUARVEL_BUILD_DIR=$build
[ -s "$E2E_DATA/heightmap.raw" ] || bash "$root/tests/e2e/run.sh" data
bash "$root/tests/e2e/run.sh" "$1"
