#!/usr/bin/env bash
# Faults met by a restore: a file that exists on the control is deleted and sent
# again; an error telegram for one file is reported in the .ERR and the rest are
# restored; Escape and SIGTERM during a transfer stop the restore with the .ERR
# written.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p tree/QMX/PROG
printf 'new a\n' > tree/QMX/PROG/A.H
printf 'new b\n' > tree/QMX/PROG/B.H
head -c 60000 /dev/urandom > tree/QMX/PROG/Z.CYC
serve source tree
"$bin" B N B115200 </dev/null >backup.log 2>&1 || fail "backup exit $?"
stop_sims

# The control refuses to open an existing file until it is deleted.
mkdir -p got/QMX/PROG
printf 'old a\n' > got/QMX/PROG/A.H
serve refuse got --refuse-existing
"$bin" B R B115200 </dev/null >refuse.out 2>&1 || fail "existing file: exit $?"
stop_sims
diff -r tree got >/dev/null || fail "existing file: restored tree differs"
grep -qE ' PC +C_FD .*"QMX:\\PROG\\A.H"' refuse.log || fail "existing file was not deleted"
[ "$(grep -c 'Fehler:' B.ERR)" -eq 0 ] || fail "existing file: errors in the .ERR"

# An error telegram for one file.
rm -rf got B.ERR
serve error got '--error-for=QMX:\PROG\A.H=53'
"$bin" B R B115200 </dev/null >error.out 2>&1 || fail "error telegram: exit $?"
stop_sims
[ -f got/QMX/PROG/A.H ] && fail "error telegram: the refused file is there"
cmp -s tree/QMX/PROG/B.H got/QMX/PROG/B.H || fail "error telegram: the next file is missing"
grep -q 'QMX:\\PROG\\A.H' B.ERR && grep -q 'Fehler' B.ERR || fail "error telegram: not in the .ERR"
grep -q $'^QMX:\\\\PROG\\\\B.H\r$' B.ERR || fail "error telegram: the next file not in the .ERR"

# Escape as the first key, and SIGTERM while the big file travels at the line rate.
for how in escape sigterm; do
  rm -rf got B.ERR
  serve "$how" got --pace
  if [ $how = escape ]; then
    printf '\033' | "$bin" B R B115200 >"$how.out" 2>&1
    rc=$?
  else
    "$bin" B R B115200 </dev/null >"$how.out" 2>&1 &
    pid=$!
    for i in $(seq 400); do grep -qE ' PC +S_FL ' "$how.log" 2>/dev/null && break; sleep 0.05; done
    kill -TERM $pid
    wait $pid
    rc=$?
  fi
  stop_sims
  [ $rc -eq 0 ] || fail "$how: exit $rc"
  grep -q "abgebrochen" B.ERR || fail "$how: .ERR does not say the transfer was aborted"
  grep -q 'TRANSFER STATISTICS' B.ERR || fail "$how: .ERR not finished"
  [ -f got/QMX/PROG/Z.CYC ] && fail "$how: the big file was finished"
  grep -qE ' PC +T_BD ' "$how.log" || fail "$how: the control was not told"
done

if [ $failures -eq 0 ]; then echo "restore faults: all passed"; fi
exit $((failures > 0))
