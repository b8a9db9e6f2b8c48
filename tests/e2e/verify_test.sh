#!/usr/bin/env bash
# The verify run V compares a backup with the control: behind a backup the control's
# tree changes (a file edited, one of the same size with other bytes, one deleted, one
# added in the backup's selection and one outside it), and V names exactly those, packed
# and plain, without changing the control, the archive or its list. A byte 00h lost on
# the line is tried again before any verdict; Escape, a stop signal and a control that
# falls silent stop it as they stop a backup; a floppy backup is compared across media.
source "$(dirname "$0")/qmxsim.sh"
source "$(dirname "$0")/media_swap.sh"

# The verdicts of the protocol B.ERR: the section of the files and the summary.
verdicts() {
  iconv -f CP437 -t UTF-8 B.ERR | tr -d '\r' | sed -n '/^\[VERIFYFILES\]/,/^\[TRANSFER/p'
}
tree_state() { (cd root && find . -type f -print0 | sort -z | xargs -0 md5sum); }
# Nothing on the control may change: no file sent, deleted or made, no command but the
# connection's switch to large telegrams.
check_nothing_written() {
  local what=$1
  grep -E ' PC +(C_FL|C_FD|C_DM) ' "$2" && fail "$what: V sent a telegram that writes"
  grep -E ' PC +C_CC ' "$2" | grep -qv ' 00 03$' && fail "$what: V sent a control command"
}

for kind in packed plain; do
  option=; [ $kind = plain ] && option=N
  stop_sims; rm -rf root B.*
  make_control root
  serve com1 root
  "$bin" B F $option </dev/null >backup.txt 2>&1 || fail "$kind: backup exit $?"
  head -c 29 B.BCK | grep -q PACKED && [ $kind = plain ] && fail "$kind: the archive is packed"

  "$bin" B V </dev/null >same.txt 2>&1; rc=$?
  [ $rc = 0 ] || fail "$kind: V of an unchanged control: exit $rc: $(tail -3 same.txt)"
  grep -q 'Kein Fehler aufgetreten' same.txt || fail "$kind: unchanged: $(tail -2 same.txt)"
  [ "$(verdicts)" = '[VERIFYFILES]
SYS:\NCPATH.SYS
PLC:\PLCMAIN.SRC
QMX:\A.H
QMX:\EMPTY.H
QMX:\P.CYC
QMX:\PROG\LONG.H
QMX:\PROG\DEEP\D.H
[SUMMARY]
Unveränderte Dateien: 7
Geänderte Dateien: 0
Auf der Steuerung fehlende Dateien: 0
Neue Dateien auf der Steuerung: 0
Nicht verglichene Dateien: 0
[TRANSFER STATISTICS]' ] || fail "$kind: unchanged: $(verdicts)"

  printf 'G0 X11\nM30\n' > root/QMX/A.H                    # the same size, other bytes
  printf '\xff' | dd of=root/QMX/P.CYC bs=1 seek=1500 conv=notrunc 2>/dev/null
  echo 'N401' >> root/QMX/PROG/LONG.H                      # edited
  rm root/QMX/PROG/DEEP/D.H
  printf 'new\n' > root/QMX/PROG/NEW.H                     # in the selection
  printf 'new\n' > root/SYS/NEW.SYS                        # outside it: not a system file
  cp B.BCK old.BCK; cp B.LST old.LST; rm B.ERR
  before=$(tree_state)
  ZIZEZAZ_EXIT_STATUS=strict "$bin" B V </dev/null >changed.txt 2>&1; rc=$?
  [ $rc = 4 ] || fail "$kind: V of a changed control: strict exit $rc, want 4: $(tail -3 changed.txt)"
  grep -q 'Fehler aufgetreten' changed.txt || fail "$kind: changed: $(tail -2 changed.txt)"
  long=$(stat -c %s root/QMX/PROG/LONG.H)
  [ "$(verdicts)" = "[VERIFYFILES]
SYS:\\NCPATH.SYS
PLC:\\PLCMAIN.SRC
; Datei : QMX:\\A.H
; Fehler: Datei auf der Steuerung geändert
QMX:\\EMPTY.H
; Datei : QMX:\\P.CYC
; Fehler: Datei auf der Steuerung geändert
; Datei : QMX:\\PROG\\LONG.H
; Fehler: Datei auf der Steuerung geändert: $long Byte, im Backup $((long - 5)) Byte
; Datei : QMX:\\PROG\\DEEP\\D.H
; Fehler: Datei fehlt auf der Steuerung
; Datei : QMX:\\PROG\\NEW.H
; Fehler: Datei neu auf der Steuerung, fehlt im Backup
[SUMMARY]
Unveränderte Dateien: 3
Geänderte Dateien: 3
Auf der Steuerung fehlende Dateien: 1
Neue Dateien auf der Steuerung: 1
Nicht verglichene Dateien: 0
[TRANSFER STATISTICS]" ] || fail "$kind: changed: $(verdicts)"
  [ "$(tree_state)" = "$before" ] || fail "$kind: V changed the control's tree"
  check_nothing_written $kind com1.log
  cmp -s B.BCK old.BCK && cmp -s B.LST old.LST || fail "$kind: V changed the archive or its list"
  [ "$(ls B.*)" = "B.BCK
B.ERR
B.LST" ] || fail "$kind: V left beside the archive: $(ls B.*)"
done

# A lost 00h (the XOR check cannot see it) in the fetch of QMX:\A.H, the third file, and
# in the first block of the binary P.CYC, the fifth: each is fetched again, and its
# verdict is that of a clean fetch, for an unchanged and for a changed file.
stop_sims; rm -rf root B.*
make_control root
serve com1 root
"$bin" B F N </dev/null >/dev/null 2>&1 || fail "lost byte: backup failed"
for changed in no yes; do
  for fault in S_FL:3 S_FL:4; do
    file='QMX:\A.H'; [ $fault = S_FL:4 ] && file='QMX:\P.CYC'
    stop_sims; rm -f B.ERR
    if [ $changed = yes ]; then printf 'G0 X12\nM30\n' > root/QMX/A.H; else printf 'G0 X10\nM30\n' > root/QMX/A.H; fi
    start_sim com1 --root root --baud 115200 --drop-zero $fault || exit 1
    "$bin" B V </dev/null >lost.txt 2>&1
    what="lost byte in $file, A.H changed: $changed"
    grep -q 'its last 00h dropped' com1.log || fail "$what: the fault did not fire"
    [ "$(grep -c " PC  *R_FL .*${file//\\/\\\\}" com1.log)" -ge 2 ] || fail "$what: $file not fetched again"
    verdict=$(verdicts | grep -A1 -F "$file" | head -2 | tr '\n' ' ')
    if [ $changed = yes ] && [ "$file" = 'QMX:\A.H' ]; then
      [ "$verdict" = "; Datei : QMX:\\A.H ; Fehler: Datei auf der Steuerung geändert " ] ||
        fail "$what: $verdict"
    else
      [[ "$verdict" == "$file "* ]] || fail "$what: $verdict"
    fi
    verdicts | grep -q 'Nicht verglichene Dateien: 0' || fail "$what: $(verdicts)"
  done
done

# Stops: Escape typed, SIGTERM, and a control that falls silent, in the middle of a
# long file on a paced line. Each ends with exit code 2 and the protocol of the files so
# far, naming the file and why, without a summary.
stop_sims; rm -rf root B.*
mkdir -p root/QMX root/SYS root/PLC
printf 'G0\nM30\n' > root/QMX/A.H
seq 1 8000 | sed 's/^/N/' > root/QMX/Z.H       # about 50 kB: seconds at the paced rate
serve com1 root
"$bin" B QMX: N </dev/null >/dev/null 2>&1 || fail "stops: backup failed"
for way in ESC TERM CONTROL; do
  stop_sims; rm -f B.ERR
  silent=; [ $way = CONTROL ] && silent="--silent-after 30"
  start_sim com1 --root root --baud 38400 --pace $silent || exit 1
  case $way in
    ESC) (sleep 2.5; printf '\033'; sleep 5) | "$bin" B V >out.txt 2>&1 & ;;
    *) ZIZEZAZ_ANSWER_TIMEOUT=1 "$bin" B V </dev/null >out.txt 2>&1 & ;;
  esac
  pid=$!
  if [ $way = TERM ]; then
    for _ in $(seq 1 100); do grep -q 'QMX:\\Z.H' out.txt && break; sleep 0.05; done
    sleep 0.3
    kill -TERM $pid
  fi
  wait $pid; rc=$?
  [ $rc = 2 ] || fail "$way: exit $rc, want 2: $(tail -3 out.txt)"
  why='Übertragung abgebrochen'; [ $way = CONTROL ] && why='QMX antwortet nicht'
  [ "$(verdicts | head -4)" = "[VERIFYFILES]
QMX:\\A.H
; Datei : QMX:\\Z.H
; Fehler: $why" ] || fail "$way: protocol $(verdicts)"
  verdicts | grep -q SUMMARY && fail "$way: a stopped run has a summary"
done

# A floppy backup over three media, compared with the media asked for in turn from the
# first (the list's last is in the drive); one file runs across two of them.
stop_sims; rm -rf root B.* drive media
mkdir -p drive media root/QMX/PROG root/SYS root/PLC
export ZIZEZAZ_DRIVE_A="$work/drive,freesize=4000"
head -c 2500 /dev/urandom | base64 -w 60 > root/QMX/PROG/BIG.H
printf 'G0\nM30\n' > root/QMX/PROG/A.H
head -c 1500 /dev/urandom > root/QMX/T.CYC
printf 'plc\n' > root/PLC/X.H
serve com1 root
for option in N ''; do
  rm -rf drive/* media/*; current=1
  with_media "$bin" 'A:\B' QMX: $option
  [ "$rc" -eq 0 ] || fail "floppy $option: backup exit $rc"
  [ "$current" -ge 2 ] || fail "floppy $option: the backup used only $current media"
  last=$current
  with_media "$bin" 'A:\B' V
  [ "$rc" -eq 0 ] || fail "floppy $option: V exit $rc"
  [[ "$prompts" == 1\ * ]] || fail "floppy $option: V asked for '$prompts' first"
  [ "$current" = "$last" ] || fail "floppy $option: V ended on medium $current"
  err=drive/B.ERR
  iconv -f CP437 -t UTF-8 $err | tr -d '\r' | grep -q '^Unveränderte Dateien: 3$' &&
    iconv -f CP437 -t UTF-8 $err | tr -d '\r' | grep -q '^Nicht verglichene Dateien: 0$' ||
    fail "floppy $option: $(iconv -f CP437 -t UTF-8 $err | tr -d '\r')"
done

if [ $failures -eq 0 ]; then echo "verify: all passed"; fi
exit $((failures > 0))
