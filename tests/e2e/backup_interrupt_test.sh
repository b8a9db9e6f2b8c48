#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP during a backup stop it as Escape does, and Escape itself on a real
# terminal (tmux) in window mode: the run ends normally with the aborted message, the list
# is written, the archive holds the files before, and the terminal is given back as it was.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p root/QMX root/SYS root/PLC
printf 'G0\nM30\n' > root/QMX/A.H
seq 1 8000 | sed 's/^/N/' > root/QMX/Z.H       # about 50 kB: seconds at the paced rate
start_sim com1 --root root --baud 38400 --pace || exit 1
export ZIZEZAZ_COM1=$work/com1

# Escape in window mode: the run in a tmux pane; the shell then shows the exit code and
# the terminal's modes, which must be the cooked ones again.
escape_in_window() {
  local socket=$work/tmux
  tmux -S "$socket" -f /dev/null new-session -d -s t -x 80 -y 30 -e ZIZEZAZ_COM1="$ZIZEZAZ_COM1" \
    "bash -c 'cd $work; \"$bin\" B QMX: W; echo rc=\$?; stty -a; sleep 60'"
  pane() { tmux -S "$socket" capture-pane -p -t t; }
  for _ in $(seq 1 100); do pane | grep -q 'QMX:\\Z.H' && break; sleep 0.05; done
  sleep 0.3
  tmux -S "$socket" send-keys -t t Escape
  for _ in $(seq 1 200); do pane | grep -q '^rc=' && break; sleep 0.05; done
  pane > out.txt
  tmux -S "$socket" kill-server
  rc=$(sed -n 's/^rc=//p' out.txt)
  grep -q '^ *Abgebrochen: Beliebige Taste drücken$' out.txt || fail "Escape: window $(cat out.txt)"
  grep -qE '(^| )icanon( |$)' out.txt && grep -qE '(^| )echo( |$)' out.txt || fail "Escape: terminal left raw: $(cat out.txt)"
}

for signal in TERM INT HUP ESC; do
  rm -f B.BCK B.LST A.H
  if [ $signal = ESC ]; then
    escape_in_window
  else
    "$bin" B 'QMX:' N </dev/null >out.txt 2>&1 & pid=$!
    for _ in $(seq 1 100); do grep -q 'QMX:\\Z.H' out.txt && break; sleep 0.05; done
    sleep 0.3
    kill -$signal $pid
    wait $pid; rc=$?
    grep -q 'Fehler aufgetreten' out.txt || fail "$signal: final message $(tail -2 out.txt)"
  fi
  [ "$rc" = 0 ] || fail "$signal: exit $rc, want 0"
  [ "$(iconv -f CP437 -t UTF-8 B.LST | tr -d '\r' | sed -n '/^\[BACKUPLIST\]/,/^\[TRANSFER/p')" = "[BACKUPLIST]
QMX:\\A.H		7
; Datei : QMX:\\Z.H
; Fehler: Übertragung abgebrochen
[TRANSFER STATISTICS]" ] || fail "$signal: list $(tr -d '\r' < B.LST)"
  "$bin" B 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(printf 'G0\r\nM30\r\n') ||
    fail "$signal: the file before is not in the archive"
done

# Over an existing archive. SIGTERM: the new archive, holding the file stored before the
# stop, takes the old one's place. A kill that cannot be caught: the old archive is still
# there, whole, and the next backup replaces it and leaves nothing beside it.
rm -f B.BCK
"$bin" B 'QMX:' N </dev/null >/dev/null 2>&1 || fail "over an archive: first backup failed"
cp B.BCK old.BCK
for signal in TERM KILL; do
  printf J | "$bin" B 'QMX:' N >out.txt 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do grep -q 'QMX:\\Z.H' out.txt && break; sleep 0.05; done
  sleep 0.3
  kill -$signal $pid
  wait $pid 2>/dev/null
  if [ $signal = TERM ]; then
    cmp -s B.BCK old.BCK && fail "TERM over an archive: the old archive is still there"
    rm -f A.H
    "$bin" B 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(printf 'G0\r\nM30\r\n') ||
      fail "TERM over an archive: the file before is not in the archive"
    [ "$(ls B.BCK*)" = B.BCK ] || fail "TERM over an archive: left beside it: $(ls B.BCK*)"
    cp old.BCK B.BCK
  else
    cmp -s B.BCK old.BCK || fail "kill -9: the old archive is gone"
  fi
done
# The control was left in the middle of a file: it starts afresh for the next run.
stop_sims
start_sim com1 --root root --baud 38400 --pace || exit 1
printf J | "$bin" B 'QMX:' N >out.txt 2>&1 || fail "kill -9: the next backup failed"
grep -q 'Kein Fehler aufgetreten' out.txt || fail "kill -9: next backup $(tail -2 out.txt)"
[ "$(ls B.BCK*)" = B.BCK ] || fail "kill -9: left beside the archive: $(ls B.BCK*)"
exit $((failures > 0))
