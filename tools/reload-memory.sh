#!/usr/bin/env bash
# The real viewer's resident memory over loads in place: RELOADS (default 20)
# folders dropped on its window, two landscapes in turn, through the X
# server's drag-and-drop protocol, as the end-to-end suite drops them. Prints
# the resident size after each (build/e2e-artifacts/reload_memory/reload-memory.txt).
set -euo pipefail
exec bash "$(dirname "$0")/e2e-case.sh" reload_memory
