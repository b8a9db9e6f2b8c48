#!/usr/bin/env bash
# Plain add (option N) and plain extract as the user runs them, beside cp followed by
# sync of the copy: each side a whole process on the same NC text, in the same run, as
# medians of paired runs.
#   bench/offline_plain_compare.sh [BUILD_DIR]   (SIZE_MB, default 200; RUNS, default 7)
# The ratio is our time / the yardstick's time; the target is at most 2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
build=$(cd "${1:-$here/../build}" && pwd)
zz=$build/zizezaz
runs=${RUNS:-7}
((runs >= 5)) || runs=5
size_mb=${SIZE_MB:-200}
[ -x "$zz" ] || { echo "no $zz; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/hc01_bench" --write-inputs "$work"
rm random.bin
while (($(stat -c %s text.bin) < size_mb * 1024 * 1024)); do
  cat text.bin text.bin > text.2 && mv text.2 text.bin
done
truncate -s "$((size_mb * 1024 * 1024))" text.bin
echo 'text.bin QMX:\IN.NC' > add.lst

inverse() { awk -v r="$1" 'BEGIN { printf "%.4f", 1 / r }'; }
printf '%-26s %12s %14s  %s\n' "case ($size_mb MB)" "zizezaz s" "cp+sync s" "ours/cp (lowest-highest pair)"
read -r ours theirs ratio low high < <(paired "$runs" 'rm -f B.BCK B.LST B.ERR copy.out' \
  "'$zz' B aADD.LST N" "cp text.bin copy.out; sync copy.out")
printf '%-26s %12s %14s  %s\n' "add plain" "$ours" "$theirs" \
  "$(ratio_text "$(inverse "$ratio")" "$(inverse "$high")" "$(inverse "$low")")"

rm -f B.BCK B.LST B.ERR
"$zz" B aADD.LST N </dev/null >/dev/null
read -r ours theirs ratio low high < <(paired "$runs" 'rm -f IN.NC copy.out' \
  "'$zz' B 'xQMX:\\IN.NC'" "cp text.bin copy.out; sync copy.out")
printf '%-26s %12s %14s  %s\n' "extract plain" "$ours" "$theirs" \
  "$(ratio_text "$(inverse "$ratio")" "$(inverse "$high")" "$(inverse "$low")")"
echo "(ours/cp = zizezaz time / cp+sync time, from the median of $runs pair ratios on CPU $BENCH_CPU; target 2 and below)"
