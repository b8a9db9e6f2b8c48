#!/usr/bin/env bash
# A full backup from one running qmxsim, restored into an empty one, reproduces the tree
# byte for byte; both qmxsims end cleanly on SIGTERM and remove their pty links.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p from/QMX/SUB from/PLC/DEEP/ER from/SYS to pc
printf 'G0\nM30\n' > from/QMX/PROG.H
printf 'last line without LF' > from/QMX/SUB/TAIL.H
head -c 20000 /dev/urandom > from/QMX/SUB/DATA.CYC
: > from/QMX/EMPTY.H
printf 'plc\n' > from/PLC/DEEP/ER/X.H
printf 'mp\n' > from/PLC/A.MP
printf 'sys\n' > from/SYS/NCDATA.SYS

start_sim qa --root from --baud 19200 --reset-time 0.3 || exit 1
start_sim qb --root to --baud 19200 --reset-time 0.3 || exit 1

cd pc
ZIZEZAZ_COM1=$work/qa timeout 120 "$bin" ROUND.BCK F </dev/null > backup.out 2>&1 || fail "backup: exit $?"
ZIZEZAZ_COM1=$work/qb timeout 120 "$bin" ROUND R Y Z1 </dev/null > restore.out 2>&1 || fail "restore: exit $?"
grep -q "Kein Fehler aufgetreten" backup.out || fail "backup reported errors: $(cat backup.out)"
grep -q "Kein Fehler aufgetreten" restore.out || fail "restore reported errors: $(cat restore.out)"
cd "$work"
diff -r from to || fail "the restored tree differs"
grep -q "reset done" qb.log || fail "the restore did not reset the control"

for p in "${sim_pids[@]}"; do kill "$p"; wait "$p" || fail "qmxsim $p ended with $?"; done
sim_pids=()
[ ! -L qa ] && [ ! -L qb ] || fail "the pty links are left"
[ $failures -eq 0 ] && echo "ok" || exit 1
