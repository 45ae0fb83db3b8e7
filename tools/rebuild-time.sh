#!/usr/bin/env bash
# The real viewer's rebuild at another vertical exaggeration: an imported
# raster flown over, E pressed REBUILDS (default 3) times, each timed from
# the key to the changed view, Shift+E between them giving the first picture
# back (build/e2e-artifacts/exaggeration/exaggeration.txt).
set -euo pipefail
exec bash "$(dirname "$0")/e2e-case.sh" exaggeration
