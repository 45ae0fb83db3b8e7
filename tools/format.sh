#!/usr/bin/env bash
# Formats the tree's C++ files (src, tools, tests, bench, dist) with
# clang-format and the style in .clang-format.
#
# Usage: tools/format.sh            formats them in place
#        tools/format.sh --check    changes nothing; lists the files that are not
#                                   formatted and exits 1 if there are any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "format: clang-format is missing (tools/install-deps.sh)" >&2; exit 2; }

# Tracked files and new ones not ignored, so a file not yet added is formatted too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- src tools tests bench dist |
  grep -E '\.(cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0

case ${1:-} in
  "") printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "$(nproc)" clang-format -i ;;
  --check)
    # One line per file whose formatted text differs from what is on disk.
    unformatted=$(printf '%s\0' "${files[@]}" |
      xargs -0 -n 1 -P "$(nproc)" sh -c 'clang-format "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
    [ -z "$unformatted" ] && exit 0
    echo "format: these files are not formatted (run tools/format.sh):" >&2
    echo "$unformatted"
    exit 1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac
