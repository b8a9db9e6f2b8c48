#!/usr/bin/env bash
# The console as a person meets it on a real terminal (tmux): Ctrl-Z and fg, resizing,
# a terminal too small for the window, pipes, "dumb" terminals and the C locale, keys
# typed ahead of a dangerous question, Alt and a letter, the restore's final percentage
# and a medium asked for again.
source "$(dirname "$0")/tmux_pane.sh"
keys() { tmux -S "$socket" send-keys -t t "$@"; }
count_of() { pane | grep -cF -- "$1"; }
start() {  # columns, rows, the shell command
  session "$1" "$2" "bash -c 'cd $work; $3; echo rc=\$?; stty -a > stty.txt; echo END-MARK; sleep 60'"
}
resize() { tmux -S "$socket" resize-window -t t -x "$1" -y "$2"; sleep 0.5; }
raw_mode_gone() {
  grep -q -- ' icanon' "$work/stty.txt" && grep -q -- ' echo ' "$work/stty.txt" ||
    fail "$1: terminal mode not restored: $(cat "$work/stty.txt")"
}

question='Datenträger #2 einlegen. (W)eiter, (A)bbrechen:'

# 1. Ctrl-Z at a prompt, then fg: the window comes back below the shell's lines and a key
#    counts at once, without Enter and without echo.
session 80 30 "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
keys "cd $work; $driver 1" Enter
if wait_for "$question"; then
  keys C-z
  if wait_for "Stopped"; then
    keys "fg" Enter
    sleep 1
    stopped=$(pane | grep -nF Stopped | tail -1 | cut -d: -f1)
    banner=$(pane | grep -nF "ZEROROZIV Version 3.40" | tail -1 | cut -d: -f1)
    [ -n "$banner" ] && [ "$banner" -gt "$stopped" ] ||
      { fail "Ctrl-Z: the window is not drawn again below the shell"; pane | cat -n; }
    [ -n "$banner" ] && [ "$(row $((banner + 14)))" = "$question" ] ||
      { fail "Ctrl-Z: the prompt row is not drawn again"; pane | cat -n; }
    keys w
    wait_for "Fehler: Beliebige Taste drücken" || fail "Ctrl-Z: the w after fg did not count"
    pane | grep -qF "$question"w && fail "Ctrl-Z: the key was echoed"
  fi
fi

# 1b. The same with the output going to a file: the stop writes nothing into it, and the
#     keys still count after fg.
session 80 30 "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
keys "cd $work; $driver 0 > stopped.txt" Enter
sleep 1
keys C-z
if wait_for "Stopped"; then
  keys "fg" Enter
  sleep 1
  keys w
  for _ in $(seq 50); do grep -q 'Fehler aufgetreten' "$work/stopped.txt" && break; sleep 0.1; done
  grep -q $'\e' "$work/stopped.txt" && fail "Ctrl-Z: escape sequences in the redirected output"
  grep -q 'einlegen. (W)eiter, (A)bbrechen: w$' "$work/stopped.txt" ||
    fail "Ctrl-Z: the prompt in the file did not take the key: $(cat -A "$work/stopped.txt" | head -c 300)"
fi

# 2. Resized and back: every row of the window drawn again, nothing stray.
start 80 30 "printf \"one\\ntwo\\n\"; $driver 1"
if wait_for "$question"; then
  resize 60 20
  resize 80 30
  expect_row 1 "one"
  expect_row 3 "ZEROROZIV Version 3.40"
  expect_row 5 'Backupdatei:     C:\BACKUP\B00.BCK'
  expect_row 8 'Übertragung:     QMX:\NC\P1.NC'
  expect_row 11 'Ausgeführt:      50 %'
  expect_row 15 'Fehler:          2           Warnungen:       1'
  expect_row 17 "$question"
  for r in 4 7 9 12 13 14 16 18; do expect_row $r ""; done
  # Too small for the window: said once, the question asked on in line mode.
  resize 40 10
  wait_for "weiter ohne Fenster" && wait_for "Datentr"
  resize 80 30
  keys w
  if wait_for END-MARK; then
    [ "$(count_of 'weiter ohne Fenster')" = 1 ] || fail "resize: not said exactly once"
    pane | grep -q '^Fehler aufgetreten' || { fail "resize: no line-mode final message"; pane | cat -n; }
    pane | grep -q '^rc=0' || fail "resize: the answer was lost"
    raw_mode_gone "resize"
  fi
fi

# 3. A terminal too small from the start: line mode, said once.
start 50 30 "$driver 1"
if wait_for "$question"; then
  wait_for "Fehler: Datei nicht gefunden"
  [ "$(count_of 'Statusfenster')" = 1 ] || fail "small terminal: notice missing or repeated"
  keys w
  wait_for END-MARK && { pane | grep -q '^rc=0' || fail "small terminal: rc"; }
fi

# 4. A pipe, a "dumb" terminal and the C locale: plain lines that such an output can show.
printf w | "$driver" 1 > "$work/piped.txt"
grep -q $'\e' "$work/piped.txt" && fail "pipe: escape sequences in the output"
grep -q '^Fehler: Datei nicht gefunden$' "$work/piped.txt" || fail "pipe: no error texts: $(cat -A "$work/piped.txt" | head -c 300)"
printf w | LC_ALL=C "$driver" 1 > "$work/ascii.txt"
LC_ALL=C grep -q '[^ -~]' "$work/ascii.txt" && fail "C locale: bytes beyond ASCII: $(cat -A "$work/ascii.txt" | head -c 300)"
grep -q 'Datentraeger #2 einlegen' "$work/ascii.txt" || fail "C locale: no stand-ins: $(head -c 300 "$work/ascii.txt")"
start 80 30 "TERM=dumb $driver 1"
wait_for "$question" && { keys w; wait_for END-MARK; }
pane | grep -q '^Fehler: Datei nicht gefunden$' || { fail "dumb terminal: not in line mode"; pane | cat -n; }
start 80 30 "LC_ALL=C $driver 1"
if wait_for "Datentraeger #2 einlegen. (W)eiter, (A)bbrechen:"; then
  keys w
  wait_for END-MARK && expect_row 15 "------- Fehler: Beliebige Taste druecken --------"
fi

# 5. A j typed before the questions answers neither; keys pressed after them do.
start 80 30 "$driver 0 questions"
keys j
if wait_for "Backupdatei überschreiben? (J)a, (N)ein:"; then
  sleep 0.3
  pane | grep -q answers && fail "typed ahead: a question was answered before it was shown"
  keys n
  if wait_for "Übertragung starten? (J)a, (N)ein:"; then
    sleep 0.3
    keys j
    wait_for "answers=" && { pane | grep -q '^answers=0,1$' || { fail "typed ahead: answers"; pane | cat -n; }; }
  fi
fi

# 6. Alt and a letter is no Escape: the prompt asks again instead of aborting.
start 80 30 "$driver 0"
if wait_for "$question"; then
  keys M-x
  sleep 0.5
  pane | grep -q END-MARK && fail "Alt-x ended the prompt"
  keys w
  wait_for END-MARK && { pane | grep -q '^rc=0' || { fail "Alt-x: not asked again"; pane | cat -n; }; }
fi

# 7. The restore's successful end: the percentage does not run into its warning.
start 80 30 "$driver 1 restore"
if wait_for END-MARK; then
  expect_row 10 "                 100 %"
  pane | grep -q 'wer100 %' && fail "restore: the percentage overwrote the warning"
  expect_row 11 ""
fi

# 8. A medium asked for again says that the one inserted was refused.
start 80 30 "$driver 1 again"
if wait_for "$question"; then
  keys w
  wait_for "Falscher Datenträger!" && expect_row 14 "Falscher Datenträger!"
  keys w
  wait_for END-MARK && expect_row 14 ""
fi

if [ $failures -eq 0 ]; then echo "console terminal: all passed"; fi
exit $((failures > 0))
