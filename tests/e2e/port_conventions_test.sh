#!/usr/bin/env bash
# The serial port as the host's other serial tools treat it: a control that does not
# answer is reported with the connection and the rates tried, any IRQ option works, a
# user who is not root can run again and again on a pty that stays open, and a device
# without the rights to it names the group that grants them.
source "$(dirname "$0")/qmxsim.sh"
make_control root
export ZIZEZAZ_COM1=$work/com1

# A control at a rate the search does not try never answers.
start_sim com1 --root root --baud 14400 || exit 1
"$bin" S1 S </dev/null >out.txt 2>&1
rc=$?
[ $rc -eq 2 ] || fail "no answer: exit $rc"
grep -qF "Fehler: QMX antwortet nicht (COM1 = $work/com1; versuchte Baudraten: 9600, 19200, 38400, 57600, 115200, 4800, 2400, 1200, 600, 300, 150, 110)" out.txt ||
  fail "no answer after the search: $(tail -3 out.txt)"
stop_sims

# Every IRQ the command line accepts: the port raises the line the program set up.
start_sim com2 --root root --baud 38400 || exit 1
for option in "PCOM2 I4" "PCOM2 I3" "I15" "PCOM2 I9" "I7"; do
  if [[ $option == PCOM2* ]]; then export ZIZEZAZ_COM1=/nonexistent ZIZEZAZ_COM2=$work/com2
  else export ZIZEZAZ_COM1=$work/com2; fi
  rm -f S1.LST
  # shellcheck disable=SC2086
  "$bin" S1 S $option </dev/null >out.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] && grep -q $'QMX:\\\\A.H\t\t' S1.LST 2>/dev/null ||
    fail "$option: exit $rc, $(tail -2 out.txt)"
done
unset ZIZEZAZ_COM2
stop_sims

# As a user who is not root, which the exclusive-open flag binds.
if [ "$(id -u)" -ne 0 ] || ! command -v runuser >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "SKIP: the unprivileged runs need root to start them as nobody"
  exit $((failures > 0))
fi
start_sim com1 --root root --baud 38400 || exit 1
export ZIZEZAZ_COM1=$work/com1
slave=$(readlink -f "$work/com1")
chmod 0777 "$work"
chmod 0666 "$slave"
for run in 1 2 3; do
  rm -f S1.LST
  runuser -u nobody -- env ZIZEZAZ_COM1="$ZIZEZAZ_COM1" "$bin" S1 S </dev/null >out.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] && [ -f S1.LST ] || fail "run $run as nobody: exit $rc, $(tail -2 out.txt)"
done

chgrp dialout "$slave"
chmod 0660 "$slave"
runuser -u nobody -- env ZIZEZAZ_COM1="$ZIZEZAZ_COM1" "$bin" S1 S </dev/null >out.txt 2>&1
rc=$?
[ $rc -eq 2 ] || fail "no rights: exit $rc"
grep -qF "keine Berechtigung für $work/com1: der Benutzer muss Mitglied der Gruppe dialout sein" out.txt ||
  fail "no rights: $(tail -3 out.txt)"

# A device its group may not use: joining the group would not help, so the owner is named.
chmod 0600 "$slave"
runuser -u nobody -- env ZIZEZAZ_COM1="$ZIZEZAZ_COM1" "$bin" S1 S </dev/null >out.txt 2>&1
rc=$?
[ $rc -eq 2 ] || fail "owner only: exit $rc"
grep -qF "keine Berechtigung für $work/com1: nur root darf die Schnittstelle benutzen" out.txt ||
  fail "owner only: $(tail -3 out.txt)"
grep -q "Gruppe" out.txt && fail "owner only: advises a group that would not help"

exit $((failures > 0))
