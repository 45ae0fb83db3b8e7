#!/usr/bin/env bash
# The frame probe and the side-by-side renderer, under a private Xvfb on
# llvmpipe, pinned to the cores given (default 5-9; llvmpipe's threads as many).
# Not part of the build or the test command.
#   bash bench/peer/run.sh probe [rounds] [frames]    the state table (frame_probe bench)
#   bash bench/peer/run.sh side [rounds] [frames]     this program's list against the peer's, interleaved
#   bash bench/peer/run.sh shots DIR                  the real frame at three cameras, raw RGB
#   bash bench/peer/run.sh count                      instructions (callgrind, llvmpipe on the
#                                                     calling thread) of 2 frames: every variant,
#                                                     then the peer's list and buffer objects
# PEER_BUILD (default /tmp/quarvel-peer-build), PEER_CORES (default 5-9).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEER_BUILD:-/tmp/quarvel-peer-build}
cores=${PEER_CORES:-5-9}
count=$(taskset -c "$cores" nproc)
cmake -S "$root/bench/peer" -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null
. "$root/tools/xvfb.sh"
start_xvfb
export LP_NUM_THREADS=$count
pin() { taskset -c "$cores" "$@"; }
mode=${1:-probe}
case $mode in
  probe) pin "$build/frame_probe" bench "${2:-6}" "${3:-4}" ;;
  shots) mkdir -p "$2"; pin "$build/frame_probe" shots "$2" ;;
  side)
    [ -x "$build/peer_osg" ] || { echo "peer_osg not built: apt-get install libopenscenegraph-dev" >&2; exit 1; }
    data=$(mktemp -d)
    trap 'rm -rf "$data"' RETURN
    "$build/frame_probe" dump "$data" >/dev/null 2>&1
    for round in $(seq "${2:-4}"); do
      echo "round $round"
      PROBE_ONLY=none pin "$build/frame_probe" bench 1 "${3:-10}" 2>/dev/null | tail -1
      pin "$build/peer_osg" "$data" "${3:-10}" list 128 2>/dev/null | tail -1
      pin "$build/peer_osg" "$data" "${3:-10}" list 0 2>/dev/null | tail -1
      pin "$build/peer_osg" "$data" "${3:-10}" vbo 128 2>/dev/null | tail -1
      pin "$build/peer_osg" "$data" "${3:-10}" list 128 free 2>/dev/null | tail -1
    done
    ;;
  count)
    out=$(mktemp -d)
    trap 'rm -rf "$out"' RETURN
    "$build/frame_probe" dump "$out" >/dev/null 2>&1
    grind() { LP_NUM_THREADS=0 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/$1" "${@:2}" >/dev/null 2>&1; }
    grind probe "$build/frame_probe" bench 1 2
    if [ -x "$build/peer_osg" ]; then
      grind peer-list "$build/peer_osg" "$out" 2 list 128
      grind peer-list0 "$build/peer_osg" "$out" 2 list 0
      grind peer-vbo "$build/peer_osg" "$out" 2 vbo 128
    fi
    # One dump a variant, named by the client request that wrote it.
    for f in $(ls -v "$out"/probe.*) $(ls "$out"/peer-list.* "$out"/peer-list0.* "$out"/peer-vbo.* 2>/dev/null || true); do
      name=$(grep -m1 '^desc: Trigger' "$f" | sed 's/.*Client Request: //')
      [ "${f##*/peer-list0}" != "$f" ] && name="$name, shininess 0"
      echo "$(grep -m1 -E '^(summary|totals):' "$f" | awk '{print $2}')|$name"
    done | awk -F'|' 'NR == 1 {base = $1} {printf "%-48s %14.0f  %.3f\n", $2, $1, $1 / base}'
    ;;
  *) echo "usage: run.sh probe|side|shots|count ..." >&2; exit 2 ;;
esac
