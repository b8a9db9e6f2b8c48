#!/usr/bin/env bash
# A backup onto a drive that runs out of room in the middle of a file: the operator has
# no further medium, the run ends with "Übertragung abgebrochen", and the archive keeps
# every file stored before, readable by extract, with the list beside it. A list that
# cannot be written ends the run with exit code 3, and the archive is still whole: the
# list rebuilt from it gives the files back.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p root/QMX root/SYS root/PLC disk
printf 'small\n' > root/QMX/A.H
head -c 20000 /dev/urandom > root/QMX/B.CYC   # packs to more than its estimate
printf 'after\n' > root/QMX/C.H
start_sim com1 --root root --baud 38400 || exit 1
export ZIZEZAZ_COM1=$work/com1 ZIZEZAZ_DRIVE_D="$work/disk,freesize=20000"
"$bin" 'D:\B' 'QMX:' </dev/null >out.txt 2>&1; rc=$?
[ $rc -eq 0 ] || fail "exit $rc: $(tail -4 out.txt)"
grep -q 'Datenträger #2 einlegen' out.txt || fail "no medium prompt: $(tail -4 out.txt)"
[ "$(iconv -f CP437 -t UTF-8 disk/B.LST | tr -d '\r' | sed -n '/^\[BACKUPLIST\]/,/^\[TRANSFER/p')" = "[BACKUPLIST]
QMX:\\A.H		6
; Datei : QMX:\\B.CYC
; Fehler: Übertragung abgebrochen
[TRANSFER STATISTICS]" ] || fail "list: $(tr -d '\r' < disk/B.LST)"
"$bin" 'D:\B' 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(printf 'small\r\n') ||
  fail "the file stored before cannot be extracted"

rm -rf disk/* A.H
mkdir B.LST
"$bin" B 'QMX:' </dev/null >out.txt 2>&1; rc=$?
[ $rc -eq 3 ] || fail "unwritable list: exit $rc, want 3"
grep -q '^Fatal: Backup-Protokolldatei B.LST kann nicht angelegt werden!' out.txt ||
  fail "unwritable list: message $(tail -2 out.txt)"
rmdir B.LST
"$bin" B G </dev/null >/dev/null 2>&1 && "$bin" B 'xQMX:\A.H' </dev/null >/dev/null 2>&1 &&
  cmp -s A.H <(printf 'small\r\n') || fail "unwritable list: the archive does not give the file back"
exit $((failures > 0))
