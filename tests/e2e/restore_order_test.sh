#!/usr/bin/env bash
# A hand-written restore list with an [ACTION] section (WAITAFTERRESET, RESET) between
# its files: the control is reset there, automatically on a control that can do it,
# and by the operator switching it off and on (the power-cycle prompt) on one that
# cannot.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p tree/QMX
printf 'a\n' > tree/QMX/A.H
printf 'b\n' > tree/QMX/B.H
serve source tree
"$bin" B N B115200 </dev/null >backup.log 2>&1 || fail "backup exit $?"
stop_sims
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[BACKUPLIST]' 'QMX:\A.H		2' \
  '[ACTION]' 'WaitAfterReset 1' 'reset' '[BACKUPLIST]' 'QMX:\B.H		2' > B.LST

# Automatic: the list's RESET asks for confirmation (Y answers it) and resets there.
serve auto got --reset-time 1
"$bin" B R B115200 Y </dev/null >auto.out 2>&1 || fail "automatic: exit $?"
stop_sims
order=$(sent_order "$work/auto.log")
[ "$order" = 'QMX:\A.H RESET QMX:\B.H ' ] || fail "automatic: order on the control: $order"
diff -r tree got >/dev/null || fail "automatic: restored tree differs"
grep -q "Automatischer QMX-Reset" auto.out || fail "automatic: no reset shown"

# Power cycle: a control without the automatic reset; the operator switches it off and
# on (SIGUSR1 to qmxsim) before answering W.
rm -rf got
serve manual got --features 10 --reset power --reset-time 1
coproc RUN { "$bin" B R B115200 Y 2>&1; }
pid=$RUN_PID
text=""
asked=0
while IFS= read -r -d ':' chunk <&"${RUN[0]}"; do
  text+="$chunk:"
  if [[ "$text" == *"QMX aus/einschalten! Dann (W)eiter, (A)bbrechen:" ]]; then
    asked=$((asked+1))
    kill -USR1 "$sim_pid"
    printf 'w' >&"${RUN[1]}"
    text=""
  fi
done
wait "$pid"
rc=$?
stop_sims
[ $rc -eq 0 ] || fail "power cycle: exit $rc"
[ $asked -eq 1 ] || fail "power cycle: asked $asked times"
order=$(sent_order "$work/manual.log")
[ "$order" = 'QMX:\A.H QMX:\B.H ' ] || fail "power cycle: order on the control: $order"
diff -r tree got >/dev/null || fail "power cycle: restored tree differs"

# SIGTERM in the wait after the reset: Escape there would only cut the wait short, but a
# stop signal ends the run before the next file goes out.
rm -rf got B.ERR
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[BACKUPLIST]' 'QMX:\A.H		2' \
  '[ACTION]' 'WaitAfterReset 60' 'reset' '[BACKUPLIST]' 'QMX:\B.H		2' > B.LST
serve stop got --reset-time 1
"$bin" B R B115200 Y </dev/null >stop.out 2>&1 &
pid=$!
for _ in $(seq 1 400); do grep -qE ' PC +C_CC 6 bytes +00 01$' "$work/stop.log" 2>/dev/null && break; sleep 0.05; done
started=$SECONDS
kill -TERM $pid
wait $pid
rc=$?
stop_sims
[ $rc -eq 2 ] || fail "stop in the reset wait: exit $rc, want 2"
((SECONDS - started < 20)) || fail "stop in the reset wait: the run went on for $((SECONDS - started)) s"
[ "$(sent_order "$work/stop.log")" = 'QMX:\A.H RESET ' ] ||
  fail "stop in the reset wait: order on the control: $(sent_order "$work/stop.log")"
grep -q 'Abgebrochen' stop.out || fail "stop in the reset wait: $(tail -3 stop.out)"
grep -q 'Abgebrochen' B.ERR || fail "stop in the reset wait: the .ERR does not say so"

if [ $failures -eq 0 ]; then echo "restore order: all passed"; fi
exit $((failures > 0))
