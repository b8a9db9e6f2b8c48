#!/usr/bin/env bash
# Runs every benchmark in bench/ against one build and prints their tables.
#   bench/run.sh [--quick] [BUILD_DIR]
# The whole-process comparisons come first: each side runs as a process on the same
# input in the same run, and ratios are medians of paired runs. Then the line: backup and
# restore against a paced qmxsim beside the protocol's maximum, and the scaling of a scan,
# a backup and a restore with the number of control files. --quick takes smaller inputs
# (about ten minutes); the full run takes about two hours, most of it the line at 115200
# (2 MiB a run on four kinds of line, 16 runs and their traces).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quick=""
if [ "${1:-}" = "--quick" ]; then
  shift
  quick=--quick
  export RUNS=${RUNS:-5} SIZE_MB=${SIZE_MB:-20} COUNTS=${COUNTS:-"1000 5000"}
else
  export RUNS=${RUNS:-7} SIZE_MB=${SIZE_MB:-200} COUNTS=${COUNTS:-"1000 5000 20000"}
fi
build=${1:-$here/../build}
status=0
section() {
  echo
  echo "== $1"
  shift
  "$@" || status=1
}
section "packed add and extract as whole processes, beside compress -b12 and uncompress" \
  "$here/offline_codec_compare.sh" "$build"
section "plain add and extract as whole processes, beside cp and sync" \
  "$here/offline_plain_compare.sh" "$build"
section "adding many small files: the time per file as N grows" \
  "$here/file_count_scaling.sh" "$build"
section "checking a packed archive as a whole process, beside uncompress -c >/dev/null" \
  env SIZE_MB=$((SIZE_MB / 2)) "$here/archive_check_compare.sh" "$build"
section "the HC01 codec alone, in memory (not a whole run), beside a 16-bit compress process" \
  "$here/hc01_compare.sh" "$build"
section "backup and restore on each kind of paced line, beside the protocol's maximum and ZMODEM (targets: 99.3 % at 1020, 98 % at 252, CPU < 5 %)" \
  python3 "$here/line_throughput.py" "$build" $quick
section "a clean backup with every fetched file checked, beside the same sources without the checks (target: 1 within the spread)" \
  "$here/fetch_check_compare.sh" "$build"
section "the host's floor: one byte there and back over a pty between two processes, after idle times (us)" \
  "$build/bench/pty_round_trip_bench" --benchmark_counters_tabular=true
section "scan, backup and restore of many control files: the time per file as N grows" \
  python3 "$here/control_file_scaling.py" "$build" $quick
section "reordering a restore list (BigO: N lg N or N, not N^2)" \
  "$build/bench/restore_order_bench"
section "serial turnaround (targets: median turnaround < 200 us, idle wait < 2 % CPU)" \
  "$build/bench/serial_turnaround_bench" --benchmark_counters_tabular=true
echo "== qmxsim_cost_bench (targets: median answer < 200 us, idle < 2 % CPU)"; "$build/bench/qmxsim_cost_bench" --benchmark_counters_tabular=true || status=1
exit $status
