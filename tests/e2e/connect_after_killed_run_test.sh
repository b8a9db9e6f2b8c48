#!/usr/bin/env bash
# A run started right after a killed one meets the control still finishing the old
# exchange: the rest of its block, then its wait for an acknowledgement. The new run
# reads that away and waits for a quiet line before its first ENQ, so it simply works;
# a line that never falls quiet ends the wait after its bound, not never.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p root/QMX root/SYS root/PLC
perl -e 'srand(3); print map { chr(int(rand(256))) } 1..8000' > root/QMX/BIG.CYC
printf 'G0\n' > root/QMX/A.H

# The line runs at the pace of 9600 baud: a block takes about a second to arrive.
serve com1 root --baud 9600 --pace
"$bin" B 'QMX:' N </dev/null >killed.txt 2>&1 &
killed=$!
for _ in $(seq 1 200); do
  grep -q 'QMX  S_FL 1024' com1.log 2>/dev/null && break
  sleep 0.05
done
sleep 0.3  # into the next block
kill -9 $killed
wait $killed 2>/dev/null
for mode in "search" "B9600"; do
  rate=""; [ "$mode" = search ] || rate=$mode
  started=$(date +%s)
  "$bin" SCAN S $rate </dev/null >next.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "run after the killed one ($mode): exit $rc: $(tail -3 next.txt)"
  grep -q 'Kein Fehler aufgetreten' next.txt || fail "after the killed run ($mode): $(tail -2 next.txt)"
  grep -qa $'QMX:\\\\BIG.CYC\t\t8000' SCAN.LST || fail "after the killed run ($mode): list $(cat SCAN.LST)"
  # Kill again for the second mode: a fetch in flight once more.
  [ "$mode" = search ] || break
  "$bin" B 'QMX:' N B9600 </dev/null >killed.txt 2>&1 &
  killed=$!
  lines=$(grep -c 'QMX  S_FL 1024' com1.log)
  for _ in $(seq 1 200); do
    [ "$(grep -c 'QMX  S_FL 1024' com1.log)" -gt "$lines" ] && break
    sleep 0.05
  done
  sleep 0.3
  kill -9 $killed
  wait $killed 2>/dev/null
done
stop_sims

# A line that keeps sending: the run gives up waiting after its bound (20 s) and the
# handshake reports that the control does not answer.
socat PTY,link="$work/noisy",raw,echo=0 SYSTEM:'while printf x; do sleep 0.02; done 2>/dev/null' &
noisy=$!
for _ in $(seq 1 100); do [ -e "$work/noisy" ] && break; sleep 0.05; done
started=$(date +%s)
ZIZEZAZ_COM1=$work/noisy timeout 60 "$bin" NOISY S B9600 </dev/null >noisy.txt 2>&1
rc=$?
took=$(( $(date +%s) - started ))
kill $noisy 2>/dev/null; wait $noisy 2>/dev/null
[ $rc -eq 2 ] || fail "noisy line: exit $rc: $(tail -3 noisy.txt)"
[ $took -lt 45 ] || fail "noisy line: took $took s"

exit $((failures > 0))
