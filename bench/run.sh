#!/usr/bin/env bash
# Runs every side-by-side comparison in bench/ (bench/*_compare.sh) and the serial
# turnaround benchmark against one build.
#   bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*_compare.sh; do
  echo "== $(basename "$script")"
  "$script" "$@" || status=1
done
build=${1:-$here/../build}
echo "== serial_turnaround_bench (targets: median turnaround < 200 us, idle wait < 2 % CPU)"
"$build/bench/serial_turnaround_bench" --benchmark_counters_tabular=true || status=1
exit $status
