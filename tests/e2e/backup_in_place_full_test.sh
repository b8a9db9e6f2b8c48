#!/usr/bin/env bash
# A backup over an old archive on a drive without room for both writes in place, and says
# so before it starts. When the drive fills in the middle of a file and no further medium
# comes, the file that did not fit is never an entry that looks whole: it stays marked as
# going on on another medium, the files before it extract, and the old list, which no
# longer names this archive, is rebuilt by the next run that reads it.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p root/QMX root/SYS root/PLC disk
printf 'small\n' > root/QMX/A.H
start_sim com1 --root root --baud 38400 || exit 1
export ZIZEZAZ_COM1=$work/com1 ZIZEZAZ_DRIVE_D="$work/disk,freesize=30000"
"$bin" 'D:\B' 'QMX:' </dev/null >first.txt 2>&1 || fail "first backup: $(tail -3 first.txt)"

head -c 22000 /dev/urandom > root/QMX/B.CYC   # packs to more than its estimate
printf 'after\n' > root/QMX/C.H
printf 'j' | "$bin" 'D:\B' 'QMX:' >out.txt 2>&1
grep -q 'neben der alten: sie wird überschrieben' out.txt ||
  fail "the write in place is not announced: $(tail -6 out.txt)"
grep -q 'Datenträger #2 einlegen' out.txt || fail "no medium prompt: $(tail -4 out.txt)"
# Stopped at the medium prompt, the run names the stop, not a port that was never opened.
grep -q 'Fehler: Übertragung abgebrochen' out.txt || fail "stop not named: $(tail -6 out.txt)"
grep -q 'noch nicht ge' out.txt && fail "reports a port not opened: $(tail -6 out.txt)"

# The full drive has no room for a protocol; the next run reads a copy.
cp disk/B.BCK disk/B.LST .
"$bin" B 'xQMX:\A.H' </dev/null >x.txt 2>&1 && cmp -s A.H <(printf 'small\r\n') ||
  fail "the file stored before cannot be extracted: $(tail -3 x.txt)"
listed=$(iconv -f CP437 -t UTF-8 B.LST | tr -d '\r' | sed -n '/^\[BACKUPLIST\]/,$p')
grep -q '^QMX:\\B.CYC' <<<"$listed" || fail "the list was not rebuilt from the archive: $listed"
grep -A1 '^QMX:\\B.CYC' <<<"$listed" | grep -q 'File is continued on another medium' ||
  fail "the cut file looks whole: $listed"
exit $((failures > 0))
