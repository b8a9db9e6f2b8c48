#!/usr/bin/env bash
# zizezaz in window mode on a real terminal (tmux): the status window opens at the
# cursor with banner, file, source, operation, counters, and the final message centred
# on the prompt row; the shell goes on below.
set -u
bin=${ZIZEZAZ:?path of zizezaz}
command -v tmux >/dev/null || { echo "FAIL: tmux is needed"; exit 1; }
work=$(mktemp -d)
socket=""
runs=0
cleanup() {
  for s in "$work"/tmux-*; do [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures+1)); }
pane() { tmux -S "$socket" capture-pane -p -t t; }
expect_row() {  # row, text
  local got; got=$(pane | sed -n "${1}p" | sed 's/ *$//')
  [ "$got" = "$2" ] || fail "row $1: '$got', want '$2'"
}
run_in_tmux() {  # the zizezaz arguments; waits for the run to end
  runs=$((runs+1))
  socket="$work/tmux-$runs"  # a server of its own for each run
  tmux -S "$socket" -f /dev/null new-session -d -s t -x 80 -y 30 \
    "bash -c 'cd $work; echo first; \"$bin\" $*; echo rc=\$?; sleep 60'"
  for _ in $(seq 100); do pane | grep -q '^rc=' && return 0; sleep 0.1; done
  fail "zizezaz $* did not end"; pane
}

cd "$work"
printf 'a\n' > a.h
printf 'a.h QMX:\\A.H\n' > list.txt
"$bin" B aLIST.TXT </dev/null >/dev/null || fail "add run"

run_in_tmux B G W
expect_row 1 "first"
expect_row 2 "ZEROROZIV Version 3.40"
expect_row 4 "Backupdatei:     B.BCK"
expect_row 5 "Backup-Quelle:   QMX:"
expect_row 7 "Protokollieren"
expect_row 10 "Ausgeführt:"
expect_row 11 "                 100 %"
expect_row 14 "Fehler:          0           Warnungen:       0"
expect_row 16 "        Erfolg: Beliebige Taste drücken"
expect_row 17 "rc=0"

run_in_tmux MISSING G W4
expect_row 4 "Backupdatei:     MISSING.BCK"
expect_row 14 "Fehler:          1           Warnungen:       0"
expect_row 21 "        Fehler: Beliebige Taste drücken"
expect_row 22 "rc=2"

if [ $failures -eq 0 ]; then echo "window mode: all passed"; fi
exit $((failures > 0))
