#!/usr/bin/env bash
# How fast the viewer answers a screen reader: the end-to-end case "atspi"
# with its measurements on (QUARVEL_ATSPI_MEASURE=1), on a private Xvfb and
# session bus, ROUNDS times (default 1). Prints for each round one read-out's
# text (median, 99th percentile and max over 50 requests), the whole tree read
# afresh, finding "Map X" from the application, and Tab up to the focused
# control's name, role and description (over 10 presses). Targets: one
# request <= 20 ms at the 99th percentile, the whole tree <= 2 s, Tab to the
# description <= 50 ms median. A benchmark: the figures are printed, not judged.
#
# QUARVEL_BUILD names a build folder to measure (default build/ here); one
# that is already configured is built as it is, from its own sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
rounds=${ROUNDS:-1}

bash "$root/tools/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quarvel make_terrain x11close control_geometry >/dev/null

export QUARVEL_EXE=$build/bin/quarvel MAKE_TERRAIN=$build/bin/make_terrain X11CLOSE=$build/bin/x11close
export CONTROL_GEOMETRY=$build/bin/control_geometry QUARVEL_SOURCE_DIR=$root QUARVEL_BUILD_DIR=$build
export E2E_DATA=$build/e2e-data/terrain E2E_ARTIFACTS=$build/atspi-bench QUARVEL_ATSPI_MEASURE=1
[ -f "$E2E_DATA/heightmap.raw" ] || bash "$root/tests/e2e/run.sh" data

for round in $(seq "$rounds"); do
  echo "round $round of $rounds ($QUARVEL_EXE):"
  bash "$root/tests/e2e/run.sh" atspi >"$build/atspi-bench.log" 2>&1 || {
    cat "$build/atspi-bench.log" >&2
    exit 1
  }
  sed 's/^/  /' "$E2E_ARTIFACTS/atspi/atspi-latency.txt"
done
