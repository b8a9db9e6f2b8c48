#!/usr/bin/env bash
# The status window on a real terminal (tmux): placed at the cursor, scrolled up when it
# does not fit, fields at their rows and columns, prompt answered from the keyboard
# without echo, final message centred in its colours, the shell going on below the
# window with the terminal mode restored; Ctrl-C and ESC at a prompt only ask again.
source "$(dirname "$0")/tmux_pane.sh"
start() {  # the shell command to run in an 80 x 30 pane
  session 80 30 "bash -c '$1'"
}

question='Datenträger #2 einlegen. (W)eiter, (A)bbrechen:'
separator=$(printf '─%.0s' $(seq 49))
final_error='─────── Fehler: Beliebige Taste drücken ─────────'

# 1. Window of 15 rows opened under two lines of earlier output.
start "cd $work; printf \"one\\ntwo\\n\"; $driver 1; echo rc=\$?; stty -a > stty.txt; echo END-MARK; sleep 60"
if wait_for "$question"; then
  expect_row 1 "one"
  expect_row 2 "two"
  expect_row 3 "ZEROROZIV Version 3.40"
  expect_row 5 'Backupdatei:     C:\BACKUP\B00.BCK'
  expect_row 6 'Backup-Quelle:   QMX:\NC'
  expect_row 8 'Übertragung:     QMX:\NC\P1.NC'
  expect_row 10 'Größe:           20 kByte'
  expect_row 11 'Ausgeführt:      50 %'
  expect_row 15 'Fehler:          2           Warnungen:       1'
  expect_row 17 "$question"
  tmux -S "$socket" send-keys -t t x
  sleep 0.3
  expect_row 17 "$question"  # a wrong key asks again, without echo
  tmux -S "$socket" send-keys -t t w
  if wait_for END-MARK; then
    expect_row 17 "$final_error"
    expect_row 18 "rc=0"
    attributes=$(pane -e | sed -n 17p)
    case "$attributes" in
      *$'\e[5m\e[97m\e[41m Fehler:'*|*$'\e[5;97;41m Fehler:'*) ;;
      *) fail "final message not blinking bright white on red: $(printf %q "$attributes")" ;;
    esac
    case "$attributes" in
      *$'\e[37m\e[44m─'*|*$'\e[37;44m─'*) ;;
      *) fail "separator not light grey on blue: $(printf %q "$attributes")" ;;
    esac
    grep -q -- ' icanon' "$work/stty.txt" && grep -q -- ' echo ' "$work/stty.txt" ||
      fail "terminal mode not restored: $(cat "$work/stty.txt")"
  fi
fi

# 2. Window of 20 rows that does not fit below the cursor: the screen scrolls up first.
start "seq 25; $driver 2; echo rc=\$?; echo END-MARK; sleep 60"
if wait_for "$question"; then
  expect_row 11 "ZEROROZIV Version 3.40"
  expect_row 13 'Backupdatei:     C:\BACKUP\B00.BCK'
  expect_row 23 'Fehler:          2           Warnungen:       1'
  expect_row 30 "$question"
  expect_row 10 "25"  # the earlier output scrolled up, not overwritten
  # A wrong key asks again; Ctrl-C counts as ESC, which aborts as 'a' would.
  tmux -S "$socket" send-keys -t t x
  sleep 0.3
  expect_row 30 "$question"
  tmux -S "$socket" send-keys -t t C-c
  if wait_for END-MARK; then
    final=$(pane | grep -nF -- "$final_error" | cut -d: -f1)
    [ -n "$final" ] || { fail "no final message"; pane | cat -n; }
    [ -n "$final" ] && [ "$(row $((final + 1)))" = "rc=1" ] ||
      fail "the shell does not go on below the window"
    [ -n "$final" ] && [ "$(row $((final - 19)))" = "ZEROROZIV Version 3.40" ] ||
      fail "window rows moved apart"
  fi
fi

if [ $failures -eq 0 ]; then echo "console window: all passed"; fi
exit $((failures > 0))
