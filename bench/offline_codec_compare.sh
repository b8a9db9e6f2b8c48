#!/usr/bin/env bash
# Packed add and extract as the user runs them, beside compress -b12 and uncompress (the
# same 12-bit code width): each side a whole process on the same 20 MB input in the same
# run, with its output synced to disk, as medians of paired runs.
#   bench/offline_codec_compare.sh [BUILD_DIR]      (RUNS=n pairs, default 11; at least 7)
# Inputs: NC program text, a real text corpus (the system's license texts and manual
# pages) and random bytes. The ratio is yardstick time / our time; the target is 1.5.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
build=$(cd "${1:-$here/../build}" && pwd)
zz=$build/zizezaz
runs=${RUNS:-11}
((runs >= 7)) || runs=7
[ -x "$zz" ] || { echo "no $zz; build first" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress (ncompress) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/hc01_bench" --write-inputs "$work"
mv text.bin nc.in
mv random.bin random.in
size=$(stat -c %s nc.in)
# The corpus: license texts, then manual pages, repeated up to the size of the others.
: > corpus.in
while IFS= read -r f; do
  zcat -f "$f" >> corpus.in 2>/dev/null || true
  (($(stat -c %s corpus.in) < size)) || break
done < <(find /usr/share/common-licenses /usr/share/man -type f 2>/dev/null | sort)
(($(stat -c %s corpus.in) > 0)) || { echo "no text corpus on this system" >&2; exit 1; }
while (($(stat -c %s corpus.in) < size)); do cat corpus.in corpus.in > corpus.2 && mv corpus.2 corpus.in; done
truncate -s "$size" corpus.in

printf '%-24s %12s %14s  %s\n' case "zizezaz s" "yardstick s" "ratio (lowest-highest pair)"
for kind in nc corpus random; do
  printf '%s.in QMX:\\IN.DAT\n' "$kind" > add.lst
  read -r ours theirs ratio low high < <(paired "$runs" 'rm -f B.BCK B.LST B.ERR' \
    "'$zz' B aADD.LST" \
    "compress -b12 -c < $kind.in > out.Z; sync out.Z")
  printf '%-24s %12s %14s  %s\n' "add packed, $kind" "$ours" "$theirs" "$(ratio_text "$ratio" "$low" "$high")"

  rm -f B.BCK B.LST B.ERR
  "$zz" B aADD.LST </dev/null >/dev/null
  compress -b12 -c < "$kind.in" > in.Z || true
  read -r ours theirs ratio low high < <(paired "$runs" 'rm -f IN.DAT un.out' \
    "'$zz' B 'xQMX:\\IN.DAT'" \
    "uncompress -c < in.Z > un.out; sync un.out")
  printf '%-24s %12s %14s  %s\n' "extract packed, $kind" "$ours" "$theirs" "$(ratio_text "$ratio" "$low" "$high")"
done
echo "(ratio = yardstick time / zizezaz time, median of $runs pairs on CPU $BENCH_CPU; target 1.5 and above)"
