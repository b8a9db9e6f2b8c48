#!/usr/bin/env bash
# The HC01 codec alone, in memory, beside ncompress on the same 20 MB inputs (text-like
# and random).
#   bench/hc01_compare.sh [BUILD_DIR]    (BUILD_DIR holds bench/hc01_bench)
# This is not a like-for-like comparison of runs: it times our codec in memory against a
# whole ncompress process with its default 16-bit codes, start-up and I/O, and tells how
# fast the codec itself is. offline_codec_compare.sh compares whole runs. Reports MB/s of
# both and the ratio ours/ncompress per direction, counted in uncompressed bytes per
# second, best of ten runs; ncompress runs on files in the page cache, writing to
# /dev/null.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/hc01_bench
[ -x "$bench" ] || { echo "no $bench; build the target hc01_bench first" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress (ncompress) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-inputs "$work"

# Best of ten wall-clock runs of a command, in seconds.
best_of() {
  local best="" t
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    t=$( { /usr/bin/env TIMEFORMAT=%R bash -c "time ( $1 ) >/dev/null" ; } 2>&1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; fi
  done
  echo "$best"
}

declare -A theirs
for kind in text random; do
  compress -c <"$work/$kind.bin" >"$work/$kind.Z" || true  # exit 2: output not smaller
  theirs[pack_$kind]=$(best_of "compress -c <'$work/$kind.bin'")
  theirs[unpack_$kind]=$(best_of "uncompress -c <'$work/$kind.Z'")
done

HC01_BENCH_TEXT=$work/text.bin HC01_BENCH_RANDOM=$work/random.bin \
  "$bench" --benchmark_format=json --benchmark_repetitions=10 >"$work/ours.json"

size=$(stat -c %s "$work/text.bin")
python3 - "$work/ours.json" "$size" \
  "${theirs[pack_text]}" "${theirs[pack_random]}" \
  "${theirs[unpack_text]}" "${theirs[unpack_random]}" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
size = int(sys.argv[2])
theirs = dict(zip(["pack/text", "pack/random", "unpack/text", "unpack/random"],
                  [size / float(t) / 1e6 for t in sys.argv[3:7]]))
ours = {}
for b in data["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    direction = "pack" if b["run_name"].startswith("BM_Pack") else "unpack"
    kind = b["run_name"].split("/")[1]
    case = f"{direction}/{kind}"
    ours[case] = max(ours.get(case, 0.0), b["bytes_per_second"] / 1e6)
print(f"{'case':15} {'HC01 MB/s':>10} {'ncompress MB/s':>15} {'ratio':>7}")
worst = None
for case in ["pack/text", "pack/random", "unpack/text", "unpack/random"]:
    ratio = ours[case] / theirs[case]
    worst = ratio if worst is None else min(worst, ratio)
    print(f"{case:15} {ours[case]:10.1f} {theirs[case]:15.1f} {ratio:7.2f}")
print(f"lowest ratio {worst:.2f} (the codec in memory against a whole process)")
PY
