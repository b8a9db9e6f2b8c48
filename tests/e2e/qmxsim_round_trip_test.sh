#!/usr/bin/env bash
# A full backup from one running qmxsim, restored into an empty one, reproduces the tree
# byte for byte; both qmxsims end cleanly on SIGTERM and remove their pty links.
set -u
bin=${ZIZEZAZ:?path of zizezaz}
sim=${ZZ_BUILD_DIR:?build directory}/sim/qmxsim
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures+1)); }

mkdir -p from/QMX/SUB from/PLC/DEEP/ER from/SYS to pc
printf 'G0\nM30\n' > from/QMX/PROG.H
printf 'last line without LF' > from/QMX/SUB/TAIL.H
head -c 20000 /dev/urandom > from/QMX/SUB/DATA.CYC
: > from/QMX/EMPTY.H
printf 'plc\n' > from/PLC/DEEP/ER/X.H
printf 'mp\n' > from/PLC/A.MP
printf 'sys\n' > from/SYS/NCDATA.SYS

# Starts a qmxsim serving $1 on the pty link $2; waits for its ready line.
start() {
  "$sim" --root "$1" --pty "$2" --baud 19200 --reset-time 0.3 --log "$work/$(basename "$1").log" \
    > "$work/$(basename "$1").ready" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do grep -q '^ready pty' "$work/$(basename "$1").ready" && return; sleep 0.05; done
  fail "qmxsim for $1 did not say ready"
}
start from "$work/qa"
start to "$work/qb"

cd pc
ZIZEZAZ_COM1=$work/qa timeout 120 "$bin" ROUND.BCK F </dev/null > backup.out 2>&1 || fail "backup: exit $?"
ZIZEZAZ_COM1=$work/qb timeout 120 "$bin" ROUND R Y Z1 </dev/null > restore.out 2>&1 || fail "restore: exit $?"
grep -q "Kein Fehler aufgetreten" backup.out || fail "backup reported errors: $(cat backup.out)"
grep -q "Kein Fehler aufgetreten" restore.out || fail "restore reported errors: $(cat restore.out)"
cd "$work"
diff -r from to || fail "the restored tree differs"
grep -q "reset done" to.log || fail "the restore did not reset the control"

for p in "${pids[@]}"; do kill "$p"; wait "$p" || fail "qmxsim $p ended with $?"; done
pids=()
[ ! -L qa ] && [ ! -L qb ] || fail "the pty links are left"
[ $failures -eq 0 ] && echo "ok" || exit 1
