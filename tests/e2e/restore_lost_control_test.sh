#!/usr/bin/env bash
# A control lost in the middle of a restore: the port stays open, but the line takes no
# bytes. What the retries met is a control that does not answer, and the run says so,
# not that the port was never opened.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p tree/QMX tree/SYS tree/PLC got/QMX got/SYS got/PLC
for i in $(seq 1 30); do seq 1 300 > tree/QMX/F$i.H; done

serve source tree --baud 38400
"$bin" B 'QMX:' N B38400 </dev/null >backup.txt 2>&1 || fail "backup: $(tail -3 backup.txt)"
stop_sims

serve target got --baud 38400 --pace
"$bin" B R Y B38400 </dev/null >restore.txt 2>&1 &
run=$!
for _ in $(seq 1 200); do
  [ "$(grep -c ' PC   C_FL' target.log 2>/dev/null)" -ge 3 ] && break
  sleep 0.05
done
kill -TERM "$sim_pid"
wait "$sim_pid" 2>/dev/null
timeout 120 tail --pid=$run -f /dev/null
wait $run
rc=$?
[ $rc -eq 2 ] || fail "exit $rc: $(tail -6 restore.txt)"
# The cause the retries met: a control that no longer answers, in whichever wait the loss
# fell (a telegram, a block's acknowledgement, the start of the next file's transfer), or,
# where the host saw the line go, the host line's own reason.
grep -qE 'Fehler: (QMX antwortet nicht|Abbruch Start Textübertragung \(Timeout!\)|Allgemeiner Timeout|Keine Blockquittierung|Kein Telegramm angekommen, obwohl erwartet|.*ist abgebrochen)' restore.txt ||
  fail "cause not shown: $(tail -6 restore.txt)"
grep -qa 'noch nicht ge' restore.txt B.ERR && fail "reports a port not opened: $(tail -4 restore.txt)"

exit $((failures > 0))
