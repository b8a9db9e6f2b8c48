#!/usr/bin/env bash
# A clean backup that checks every fetched file against the control's listing (the size;
# a packed stream unpacked in memory as it arrives) beside the same backup by a build
# without those checks: each side a whole process backing up the same tree from the same
# qmxsim over a pty at 115200 baud, unpaced, writing and syncing its archive and list,
# as medians of paired runs.
#   bench/fetch_check_compare.sh BUILD_DIR [BASELINE_BUILD_DIR]   (RUNS, default 7)
# The baseline is the same sources with the fetch's measuring taken out; without a
# BASELINE_BUILD_DIR the script builds it in a scratch worktree of HEAD. The ratio is
# baseline time / our time: 1 within the spread of the pairs means the checks cost no
# measurable time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
build=$(cd "${1:?build dir}" && pwd)
worktree=""
if [ -n "${2:-}" ]; then
  baseline=$(cd "$2" && pwd)
else
  # HEAD with the measure of control_file_fetch.cc checking nothing and unpacking nothing.
  worktree=$(mktemp -d)
  git -C "$here/.." worktree add -q --detach "$worktree" HEAD
  sed -i -e 's/if (kind == TransferKind::kPacked) packed_ = hc01::StreamCheck::Create();/(void)kind;/' \
         -e 's/  bool Ready(TransferKind kind) const { return kind != TransferKind::kPacked || packed_; }/  bool Ready(TransferKind) const { return true; }/' \
         -e 's/^    uint64_t size = received_;/    if (listedSize || !listedSize) return kResultOk;\n&/' \
         "$worktree/src/services/control_file_fetch.cc"
  # A patch that no longer applies would compare the checks with themselves.
  for took in '(void)kind;' 'bool Ready(TransferKind) const { return true; }' \
              'if (listedSize || !listedSize) return kResultOk;'; do
    grep -qF "$took" "$worktree/src/services/control_file_fetch.cc" ||
      { echo "the baseline patch no longer applies ($took)" >&2; exit 1; }
  done
  cmake -S "$worktree" -B "$worktree/build" -G Ninja -DZZ_BENCH=OFF >/dev/null
  cmake --build "$worktree/build" -j8 --target zizezaz >/dev/null
  baseline=$worktree/build
fi
zz=$build/zizezaz
old=$baseline/zizezaz
sim=$build/sim/qmxsim
runs=${RUNS:-7}
((runs >= 5)) || runs=5
for program in "$zz" "$old" "$sim"; do
  [ -x "$program" ] || { echo "no $program; build first" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
  if [ -n "$worktree" ]; then git -C "$here/.." worktree remove --force "$worktree"; fi
}
trap cleanup EXIT
cd "$work"
mkdir -p tree/SYS tree/PLC tree/QMX/PROG
for i in $(seq 1 200); do
  seq "$i" 7 $((i * 7 + 2800)) | sed 's/^/N/; s/$/ G01 X10.5 Y-3.25 F400/' > "tree/QMX/PROG/P$i.H"
done
for i in $(seq 1 10); do
  perl -e "srand($i); print map { chr(int(rand(256))) } 1..30000" > "tree/QMX/D$i.CYC"
done
"$sim" --root tree --pty "$work/com1" --baud 115200 > ready.txt 2>sim.err &
sim_pid=$!
for _ in $(seq 1 200); do grep -q '^ready' ready.txt 2>/dev/null && break; sleep 0.05; done
export ZIZEZAZ_COM1=$work/com1
bytes=$(du -sb tree | cut -f1)

printf '%-22s %12s %14s  %s\n' "backup ($((bytes / 1024)) kB)" "checked s" "unchecked s" \
  "unchecked/checked (lowest-highest pair)"
for kind in packed plain; do
  option=""; [ $kind = plain ] && option=N
  read -r ours theirs ratio low high < <(paired "$runs" 'rm -f B.BCK B.LST' \
    "'$zz' B 'QMX:' $option B115200" "'$old' B 'QMX:' $option B115200")
  printf '%-22s %12s %14s  %s\n' "$kind" "$ours" "$theirs" "$(ratio_text "$ratio" "$low" "$high")"
done
