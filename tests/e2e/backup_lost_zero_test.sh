#!/usr/bin/env bash
# A byte 00h lost on the line leaves the block's XOR check as it was: the PC takes the
# block. Each fetched file is checked against the size the listing gave (a packed one by
# what its stream unpacks to), and a listing block by its records, so the loss is found
# and the file or listing asked for again; the backup holds every file whole.
source "$(dirname "$0")/qmxsim.sh"
make_control root
export ZIZEZAZ_COM1=$work/com1

# Backs up QMX: with the compression option ($1: N or none) from a control that drops
# the last 00h of the telegram $2; checks that the fault fired and nothing was lost.
check_backup() {
  local compression=$1 telegram=$2 what=$3
  stop_sims
  rm -f B.BCK B.LST
  start_sim com1 --root root --baud 38400 --drop-zero "$telegram" || return
  "$bin" B 'QMX:' $compression </dev/null >out.txt 2>&1
  rc=$?
  grep -q 'its last 00h dropped' com1.log || fail "$what: the fault did not fire"
  [ $rc -eq 0 ] || fail "$what: exit $rc: $(tail -3 out.txt)"
  grep -q 'Kein Fehler aufgetreten' out.txt || fail "$what: final message $(tail -2 out.txt)"
  [ "$(stored_files)" = "$all" ] || fail "$what: stored $(stored_files)"
  grep -qx $'QMX:\\\\P.CYC\t\t3000\r' B.LST || fail "$what: list $(tr -d '\r' < B.LST)"
}

# The control's first S_FL is the text of A.H (its last line end goes), the second the
# first block of the binary P.CYC; in a packed backup the sixth is the stream of the
# text PROG\LONG.H.
check_backup N S_FL:1 "text, line end lost"
check_backup N S_FL:2 "binary"
check_backup "" S_FL:6 "packed text"
check_backup '' S_FL:2 "packed binary"
# The first S_DR lists QMX: in the count pass: its last record loses its NUL.
check_backup N S_DR:1 "listing of the count pass"
check_backup N S_DR:3 "listing of the transfer pass"

exit $((failures > 0))
