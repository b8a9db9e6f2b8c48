#!/usr/bin/env bash
# Faults that qmxsim injects into a backup get the reactions of the failure tables, and
# every file stored before stays in a readable archive.
source "$(dirname "$0")/qmxsim.sh"
make_control root
export ZIZEZAZ_COM1=$work/com1

# The PC's telegrams are counted from the first login: the 25th fetches QMX:\P.CYC, the
# 26th acknowledges its first block; the control's 26th block is its second block.
for fault in "--bad-check 26" "--drop-byte 26"; do
  backup_with $fault
  [ $rc -eq 0 ] || fail "$fault: exit $rc"
  [ "$(stored_files)" = "$all" ] || fail "$fault: stored $(stored_files)"
  tr -d '\r' < B.LST | grep -B1 -x $'QMX:\\\\P.CYC\t\t3000' | head -1 | grep -qx '; Warnung: Blockretries' ||
    fail "$fault: no block-retry warning before the file"
  grep -qx $'Block retry: 1\r' B.LST || fail "$fault: statistics: $(grep -a 'retry' B.LST)"
done

for fault in "--nak-block 26" "--collide 26:X_OK" "--unsolicited 26:M_LB" "--collide 5"; do
  backup_with $fault
  [ $rc -eq 0 ] || fail "$fault: exit $rc: $(tail -3 out.txt)"
  [ "$(stored_files)" = "$all" ] || fail "$fault: stored $(stored_files)"
  grep -q 'Kein Fehler aufgetreten' out.txt || fail "$fault: final message $(tail -2 out.txt)"
done

# An error for one file: reported, left out, the run goes on.
backup_with --error-for 'QMX:\A.H=32'
[ $rc -eq 0 ] || fail "error for a file: exit $rc"
[ "$(stored_files)" = "${all#QMX:\\A.H }" ] || fail "error for a file: stored $(stored_files)"
[ "$(tr -d '\r' < B.LST | grep -A2 -x '\[BACKUPLIST\]')" = "[BACKUPLIST]
; Datei : QMX:\\A.H
; Fehler: Datei nicht vorhanden" ] || fail "error for a file: list $(tr -d '\r' < B.LST)"
grep -q 'Fehler aufgetreten (siehe auch .ERR bzw. .LST Datei)' out.txt || fail "error for a file: final message"

exit $((failures > 0))
