#!/usr/bin/env bash
# A control that goes away in the middle of a file: the restore tries to log in again,
# and when that fails it stops with the .ERR written and exit code 2. A reset that takes
# longer than the wait after it: the restore logs in again 10 seconds later and
# finishes.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p tree/SYS tree/QMX
printf 'N1\n' > tree/SYS/NCDATA.SYS
printf 'a\n' > tree/QMX/A.H
head -c 8000 /dev/urandom > tree/QMX/Z.CYC
serve source tree
"$bin" B F B115200 </dev/null >backup.log 2>&1 || fail "backup exit $?"
stop_sims

# The control goes away in the middle of a file sent at the line rate.
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[BACKUPLIST]' 'QMX:\Z.CYC		8000' > Z.LST
cp B.BCK Z.BCK
serve gone got --pace
"$bin" Z R B115200 </dev/null >gone.out 2>&1 &
pid=$!
for i in $(seq 400); do grep -qE ' PC +S_FL ' gone.log 2>/dev/null && break; sleep 0.05; done
stop_sims
wait $pid
rc=$?
[ $rc -eq 2 ] || fail "dead line: exit $rc, want 2"
# The error follows the name of the file it stopped, as every file's error does.
grep -a -A1 -F '; Datei : QMX:\Z.CYC' Z.ERR | grep -aq '^; Fehler:' ||
  fail "dead line: .ERR lacks the file and its link error: $(cat Z.ERR)"
[ -f got/QMX/Z.CYC ] && fail "dead line: the file was finished"

# A reset that keeps the control silent for 4 seconds, after a wait of 2.
rm -rf got
serve slow got --reset-time 4
"$bin" B R B115200 Y Z1 </dev/null >slow.out 2>&1 || fail "slow reset: exit $?"
stop_sims
diff -r tree got >/dev/null || fail "slow reset: restored tree differs"
# The control drops what comes while it resets, so the first login after the wait
# fails unseen; the restore still finishes.
grep -q 'Verbindungsaufbau nach Reset' slow.out || fail "slow reset: no reconnection shown"

if [ $failures -eq 0 ]; then echo "restore line faults: all passed"; fi
exit $((failures > 0))
