#!/usr/bin/env bash
# The elevation import's peak memory and time, by the real make_terrain on
# rasters that dem_rasters writes with GDAL: a sparse GeoTIFF of a few hundred
# KB that declares 40000 x 40000 samples, and a full one arc-second SRTM tile
# (3601 x 3601) with holes. Each is imported RUNS times (default 3) pinned to
# the cores in CORES (default 0,1) and measured by /usr/bin/time. Targets: a
# peak under 600 MB for any input, the SRTM tile in under 10 s; the exit
# status is 1 when a run misses one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_BUILD:-$root/build}
runs=${RUNS:-3}
cores=${CORES:-0,1}

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target make_terrain dem_rasters >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/dem_rasters" sparse "$work/sparse.tif"
"$build/bin/dem_rasters" srtm "$work/N46E007.hgt"

missed=0
for input in sparse.tif N46E007.hgt; do
  printf '%s (%d KB on disk), taskset -c %s:\n' "$input" $(($(stat -c %s "$work/$input") / 1024)) "$cores"
  for run in $(seq "$runs"); do
    rm -rf "$work/out"
    (cd "$work" && taskset -c "$cores" /usr/bin/time -f '%M %e' -o time \
      "$build/bin/make_terrain" --dem "$input" --out out >report 2>&1) || { cat "$work/report"; exit 1; }
    read -r kb seconds <"$work/time"
    verdict=$(awk -v kb="$kb" -v s="$seconds" -v srtm="$([ "$input" = N46E007.hgt ] && echo 1 || echo 0)" \
      'BEGIN { ok = kb / 1024 < 600 && (!srtm || s < 10); printf "%s", ok ? "met" : "MISSED" }')
    printf '  run %d: peak %.1f MB, %.2f s: %s\n' "$run" "$(awk -v kb="$kb" 'BEGIN { print kb / 1024 }')" \
      "$seconds" "$verdict"
    [ "$verdict" = met ] || missed=1
  done
  sed -n '1,4p' "$work/report" | sed 's/^/  | /'
done
exit $missed
