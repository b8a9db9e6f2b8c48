#!/usr/bin/env bash
# A long add to an existing archive, interrupted: SIGTERM stops it through the Escape
# path with the files so far stored; kill -9 and three SIGINTs end it on the spot. After
# each, the archive reads as before the run or with the files added so far, its list
# names no file that is not in it, and every earlier file extracts.
source "$(dirname "$0")/test_run.sh"

mkdir pc
printf 'first\n' > pc/a.h
printf 'second\n' > pc/b.h
for i in $(seq -w 1 120); do head -c 200000 /dev/urandom > "pc/f$i.bin"; done
printf 'pc/a.h QMX:\\A.H\npc/b.h QMX:\\B.H\n' > old.txt
printf 'pc/f*.bin QMX:\\BIG\\\n' > big.txt
"$bin" B aOLD.TXT </dev/null >/dev/null 2>&1 || fail "first add"
cp B.BCK old.bck; cp B.LST old.lst

# Starts the long add in the background and waits until it is at its tenth file.
start_add() {
  cp old.bck B.BCK; cp old.lst B.LST
  "$bin" B aBIG.TXT </dev/null >out.txt 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do grep -q 'f010.bin' out.txt && return; sleep 0.01; done
  fail "the add never reached its tenth file"
}

# The archive reads, the earlier files extract, and the list holds only stored files.
check_nothing_lost() {
  local what=$1
  # (the undo record beside the archive travels with it)
  rm -rf check && mkdir check && cp B.BCK B.LST check/ && cp B.UND check/ 2>/dev/null; cd check
  "$bin" B 'xQMX:\A.H' </dev/null >/dev/null 2>&1 || fail "$what: A.H does not extract"
  "$bin" B 'xQMX:\B.H' </dev/null >/dev/null 2>&1 || fail "$what: B.H does not extract"
  cmp -s A.H <(printf 'first\r\n') || fail "$what: A.H differs"
  grep -a $'\t\t' B.LST | cut -f1 | sort > listed
  "$bin" B G </dev/null >/dev/null 2>&1 || fail "$what: G fails"
  grep -a $'\t\t' B.LST | cut -f1 | sort > live
  comm -23 listed live | grep -q . && fail "$what: the list names files the archive lacks"
  grep -qF 'QMX:\A.H' live && grep -qF 'QMX:\B.H' live || fail "$what: earlier files gone"
  cd ..
  stored=$(grep -c 'BIG' check/live)
}

start_add
kill -TERM $pid; wait $pid; rc=$?
[ $rc -eq 2 ] || fail "SIGTERM: exit $rc, want 2"
grep -q 'bertragung abgebrochen' out.txt || fail "SIGTERM: not reported as stopped"
check_nothing_lost SIGTERM
[ "$stored" -ge 10 ] && [ "$stored" -lt 120 ] || fail "SIGTERM: $stored files stored"
[ "$(grep -c 'BIG' B.LST)" -eq "$stored" ] || fail "SIGTERM: the list does not name the stored files"

start_add
kill -STOP $pid; kill -KILL $pid; wait $pid 2>/dev/null
[ -e B.UND ] || fail "kill -9: no undo record left behind"
check_nothing_lost "kill -9"
[ -e check/B.UND ] && fail "kill -9: the undo record was not played back"
[ "$stored" -eq 0 ] || fail "kill -9: $stored files of a run that never finished"

# Three at once end the program where it is; if the kernel merges them, the first one
# already stops it through the Escape path. Either way nothing may be lost.
start_add
kill -INT $pid; kill -INT $pid; kill -INT $pid; wait $pid; rc=$?
[ $rc -eq 130 ] || [ $rc -eq 2 ] || fail "SIGINT x3: exit $rc"
check_nothing_lost "SIGINT x3"

if [ $failures -eq 0 ]; then echo "interrupted add: all passed"; else cat out.txt; fi
exit $((failures > 0))
