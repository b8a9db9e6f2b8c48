#!/usr/bin/env bash
# SIGTERM and SIGINT during a backup stop it as Escape does: the run ends normally with
# the aborted message, the list is written, and the archive holds the files before.
set -u
work=$(mktemp -d)
source "$(dirname "$0")/qmxsim_support.sh"
trap 'stop_sims; rm -rf "$work"' EXIT
cd "$work"
mkdir -p root/QMX root/SYS root/PLC
printf 'G0\nM30\n' > root/QMX/A.H
seq 1 8000 | sed 's/^/N/' > root/QMX/Z.H       # about 50 kB: seconds at the paced rate
start_sim com1 --root root --baud 38400 --pace || exit 1
export ZIZEZAZ_COM1=$work/com1

for signal in TERM INT; do
  rm -f B.BCK B.LST A.H
  "$bin" B 'QMX:' N </dev/null >out.txt 2>&1 & pid=$!
  for _ in $(seq 1 100); do grep -q 'QMX:\\Z.H' out.txt && break; sleep 0.05; done
  sleep 0.3
  kill -$signal $pid
  wait $pid; rc=$?
  [ $rc -eq 0 ] || fail "$signal: exit $rc, want 0"
  grep -q 'Fehler aufgetreten' out.txt || fail "$signal: final message $(tail -2 out.txt)"
  [ "$(iconv -f CP437 -t UTF-8 B.LST | tr -d '\r' | sed -n '/^\[BACKUPLIST\]/,/^\[TRANSFER/p')" = "[BACKUPLIST]
QMX:\\A.H		7
; Datei : QMX:\\Z.H
; Fehler: Übertragung abgebrochen
[TRANSFER STATISTICS]" ] || fail "$signal: list $(tr -d '\r' < B.LST)"
  "$bin" B 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(printf 'G0\r\nM30\r\n') ||
    fail "$signal: the file before is not in the archive"
done
exit $((failures > 0))
