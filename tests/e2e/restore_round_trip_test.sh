#!/usr/bin/env bash
# A backup of a qmxsim tree restored into an empty qmxsim gives the tree back byte for
# byte: plain (one partition) and packed (the full disk, whose system file is sent
# first and followed by the control's reset); text, binary and empty files,
# subdirectories. Answering no at the confirmation sends nothing.
source "$(dirname "$0")/qmxsim.sh"
run() { "$bin" "$@" >>"$work/run.log" 2>&1; }

mkdir -p tree/SYS tree/PLC tree/QMX/PROG/SUB
printf 'N1\nN2\n' > tree/SYS/NCDATA.SYS
printf 'plc\n' > tree/PLC/X.H
printf 'G0 X1\nM30\n' > tree/QMX/PROG/A.H
printf 'no line end' > tree/QMX/PROG/SUB/B.H
head -c 2000 /dev/urandom | base64 -w 900 > tree/QMX/PROG/LONG.H
: > tree/QMX/EMPTY.H
head -c 5000 /dev/urandom > tree/QMX/T.CYC
printf 'dos\r\nlines\r\n' > tree/QMX/DOS.H

for kind in plain packed; do
  rm -rf got want B.BCK B.LST B.ERR
  if [ $kind = plain ]; then what=(QMX: N); else what=(F); fi
  serve source tree
  run B "${what[@]}" B115200 </dev/null || fail "$kind: backup exit $?"
  stop_sims
  magic=$(head -c 29 B.BCK)
  [ $kind = packed ] && [ "$magic" != "QMX PACKED BACKUP File - V1.0" ] && fail "packed: archive '$magic'"
  [ $kind = plain ] && [ "$magic" != "QMX BACKUP File - Version 1.0" ] && fail "plain: archive '$magic'"

  serve "target-$kind" got --reset-time 1
  run B R B115200 Y Z1 </dev/null || fail "$kind: restore exit $?"
  stop_sims
  mkdir -p want && cp -r tree/. want/
  if [ $kind = plain ]; then
    rm -rf want/SYS/* want/PLC/*
    # Sent as text, a CR LF line arrives as the control keeps its lines.
    printf 'dos\nlines\n' > want/QMX/DOS.H
  fi
  diff -r want got >/dev/null || fail "$kind: restored tree differs: $(diff -r want got | head -5)"
  grep -q $'^QMX BACKUP Restore Protocol - Version 1.0\r$' B.ERR || fail "$kind: .ERR head"
  grep -q $'^QMX:\\\\PROG\\\\SUB\\\\B.H\r$' B.ERR || fail "$kind: .ERR lacks a restored file"
  if [ $kind = packed ]; then
    # The system file went first, then the reset, then the rest in list order.
    order=$(sent_order "$work/target-packed.log")
    [[ "$order" == 'SYS:\NCDATA.SYS RESET PLC:\X.H '* ]] || fail "packed: order on the control: $order"
  fi
done

# Answering no at the confirmation: nothing is sent, the protocol says why.
rm -rf got B.ERR
serve declined got
printf 'n' | run B R B115200
rc=$?
stop_sims
[ $rc -eq 2 ] || fail "declined restore: exit $rc, want 2"
[ -z "$(find got -type f)" ] || fail "declined restore sent files: $(find got -type f)"
grep -q "abgebrochen" B.ERR || fail "declined restore: .ERR does not say it was aborted"
grep -qE ' PC +C_(FL|DM|FD) ' "$work/declined.log" && fail "declined restore sent a file"

if [ $failures -eq 0 ]; then echo "restore round trip: all passed"; fi
exit $((failures > 0))
