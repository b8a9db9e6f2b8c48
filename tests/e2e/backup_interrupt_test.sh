#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP during a backup stop it as Escape does, and Escape itself on a real
# terminal (tmux) in window mode: without an archive before, the run ends normally with the
# aborted message, the list is written, the archive holds the files before, and the
# terminal is given back as it was.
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

# Over an existing archive, each way a backup can stop keeps the old archive and its list
# as they were, as a pair, with nothing left beside them; the run says so, names the .ERR
# that took its protocol, and ends with exit code 2. CONTROL: the control falls silent in
# the middle of Z.H. KILL cannot be caught: the old pair stays, without a word. LEFTOUT:
# the control refuses Z.H, the run finishes without it, and the operator's no (here the
# end of the input) keeps the old pair; REPLACE: the same with the operator's yes.
rm -f B.BCK B.LST B.ERR
"$bin" B 'QMX:' N </dev/null >/dev/null 2>&1 || fail "over an archive: first backup failed"
cp B.BCK old.BCK
cp B.LST old.LST
kept='Backup nicht beendet: alte Backupdatei B.BCK und ihre Liste bleiben erhalten, Protokoll in B.ERR'
for way in TERM INT HUP KILL CONTROL LEFTOUT REPLACE; do
  rm -f B.ERR
  cp old.BCK B.BCK
  cp old.LST B.LST
  stop_sims
  case $way in
    CONTROL) start_sim com1 --root root --baud 38400 --pace --silent-after 24 || exit 1 ;;
    LEFTOUT|REPLACE) start_sim com1 --root root --baud 38400 --error-for 'QMX:\Z.H=45' || exit 1 ;;
    *) start_sim com1 --root root --baud 38400 --pace || exit 1 ;;
  esac
  yes=
  [ $way = REPLACE ] && yes=Y
  printf J | ZIZEZAZ_ANSWER_TIMEOUT=1 "$bin" B 'QMX:' N $yes >out.txt 2>&1 &
  pid=$!
  case $way in
    TERM|INT|HUP|KILL)
      for _ in $(seq 1 100); do grep -q 'QMX:\\Z.H' out.txt && break; sleep 0.05; done
      sleep 0.3
      kill -$way $pid ;;
  esac
  wait $pid 2>/dev/null; rc=$?
  if [ $way = REPLACE ]; then
    [ $rc = 0 ] || fail "$way: exit $rc, want 0: $(tail -3 out.txt)"
    cmp -s B.BCK old.BCK && fail "$way: the old archive is still there"
    grep -q $'^QMX:\\\\A.H\t\t7\r$' B.LST && ! grep -q 'Z.H'$'\t' B.LST ||
      fail "$way: list $(tr -d '\r' < B.LST)"
    [ -e B.ERR ] && fail "$way: protocol in B.ERR"
  else
    cmp -s B.BCK old.BCK || fail "$way: the old archive is gone"
    cmp -s B.LST old.LST || fail "$way: the old list is gone: $(tr -d '\r' < B.LST | tail -4)"
    if [ $way != KILL ]; then
      [ $rc = 2 ] || fail "$way: exit $rc, want 2"
      grep -q "$kept" out.txt || fail "$way: message $(tail -3 out.txt)"
      grep -q '^; Datei : QMX:\\Z.H' B.ERR || fail "$way: protocol $(tr -d '\r' < B.ERR 2>&1)"
    fi
  fi
  # What a kill leaves beside the archive goes with the next run that writes it.
  [ $way = KILL ] || [ "$(ls B.BCK* B.LST*)" = "B.BCK
B.LST" ] || fail "$way: left beside the archive: $(ls B.BCK* B.LST*)"
done

# A backup that fails before it has an archive (another run holds it) leaves the old
# list alone too; its protocol goes to B.ERR, and the screen says so.
cp old.BCK B.BCK
cp old.LST B.LST
rm -f B.ERR
stop_sims
start_sim com1 --root root --baud 38400 || exit 1
python3 -c 'import fcntl, time; f = open("B.BCK", "rb"); fcntl.flock(f, fcntl.LOCK_EX); print(flush=True); time.sleep(20)' > held.txt & holder=$!
for _ in $(seq 1 100); do [ -s held.txt ] && break; sleep 0.05; done
printf J | "$bin" B 'QMX:' N >out.txt 2>&1; rc=$?
kill $holder 2>/dev/null; wait $holder 2>/dev/null
[ $rc = 2 ] || fail "held archive: exit $rc, want 2"
cmp -s B.LST old.LST || fail "held archive: the list was written over"
grep -q 'Protokoll in B.ERR' out.txt || fail "held archive: message $(tail -3 out.txt)"
grep -q '^; Fehler: B.BCK wird von einem anderen Lauf des Programms benutzt' B.ERR || fail "held archive: protocol $(cat B.ERR 2>&1)"

# The control was left in the middle of a file: it starts afresh for the next run, which
# replaces the old pair and leaves nothing beside it.
stop_sims
start_sim com1 --root root --baud 38400 --pace || exit 1
printf J | "$bin" B 'QMX:' N >out.txt 2>&1 || fail "the next backup failed"
grep -q 'Kein Fehler aufgetreten' out.txt || fail "next backup $(tail -2 out.txt)"
[ "$(ls B.BCK* B.LST*)" = "B.BCK
B.LST" ] || fail "left beside the archive: $(ls B.BCK*)"
exit $((failures > 0))
