#!/usr/bin/env bash
# The check of a packed archive (zizezaz B C: every stream unpacked in full, nothing
# written but the protocol) beside uncompress -c >/dev/null on the same data packed by
# compress -b12 (the same 12-bit code width): each side a whole process, as medians of
# paired runs.
#   bench/archive_check_compare.sh [BUILD_DIR]   (RUNS=n pairs, default 7; SIZE_MB, default 100)
# The archive holds the input as ten files of a tenth each, as a backup holds many;
# compress gets it as one stream.
# The ratio is yardstick time / our time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
build=$(cd "${1:-$here/../build}" && pwd)
zz=$build/zizezaz
runs=${RUNS:-7}
size_mb=${SIZE_MB:-100}
[ -x "$zz" ] || { echo "no $zz; build first" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress (ncompress) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/hc01_bench" --write-inputs "$work"
# NC program text up to the size asked for, in ten files.
while (($(stat -c %s text.bin) < size_mb * 1024 * 1024)); do cat text.bin text.bin > t2 && mv t2 text.bin; done
truncate -s $((size_mb * 1024 * 1024)) text.bin
split -n 10 -d text.bin part.
: > add.lst
for f in part.*; do printf '%s QMX:\\%s.H\n' "$f" "${f#part.}" >> add.lst; done
"$zz" B aADD.LST </dev/null >/dev/null
compress -b12 -c < text.bin > all.Z || true  # exit 2 only says it did not shrink

printf '%-28s %12s %14s  %s\n' case "zizezaz s" "yardstick s" "ratio (lowest-highest pair)"
read -r ours theirs ratio low high < <(paired "$runs" 'rm -f B.ERR' \
  "'$zz' B C" \
  "uncompress -c < all.Z > /dev/null")
printf '%-28s %12s %14s  %s\n' "check packed, ${size_mb} MB text" "$ours" "$theirs" "$(ratio_text "$ratio" "$low" "$high")"
echo "(ratio = yardstick time / zizezaz time, median of $runs pairs on CPU $BENCH_CPU)"
