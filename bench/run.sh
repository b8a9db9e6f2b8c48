#!/usr/bin/env bash
# Runs every side-by-side comparison in bench/ (bench/*_compare.sh) against one build.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*_compare.sh; do
  echo "== $(basename "$script")"
  "$script" "$@" || status=1
done
exit $status
