#!/usr/bin/env bash
# Backups and a scan of a qmxsim control over a pty: every stored file equals the
# control's (unpacked where packed; text with LF line ends), and the list files have
# the form of their run mode line by line, the date aside.
source "$(dirname "$0")/qmxsim.sh"
make_control root
start_sim com1 --root root --baud 38400 || exit 1
export ZIZEZAZ_COM1=$work/com1

run() { "$bin" "$@" </dev/null >out.txt 2>&1; rc=$?; }

# The list with LF line ends, DATE for its date line and MARK for the numbers of the
# mark that names its archive.
listed() {
  tr -d '\r' < "$1" |
    sed -E -e 's/^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [0-9 ][0-9] [0-9:]{8} [0-9]{4}$/DATE/' \
      -e 's/^; Archive: [0-9]+ Byte, directory at [0-9]+$/; Archive: MARK/'
}
bytes() { wc -c < "root/$1"; }

check_files() {  # $1: archive name, then control paths
  local archive=$1; shift
  for path in "$@"; do
    local name=${path##*\\} host=root/${path/:\\//}
    host=${host//\\//}
    rm -f "$name"
    "$bin" "$archive" "x$path" </dev/null >/dev/null 2>&1 || { fail "$archive: extract $path"; continue; }
    cmp -s "$name" <(as_extracted "$host") || fail "$archive: $path differs from the control's"
  done
}

files='QMX:\A.H QMX:\EMPTY.H QMX:\P.CYC QMX:\PROG\LONG.H QMX:\PROG\DEEP\D.H'

# A full backup from a control that packs: the rate search finds 38400.
run FULL F
[ $rc -eq 0 ] || fail "full backup: exit $rc: $(cat out.txt)"
grep -q 'Verbindung Port COM1, 38400 Baud, QMX 540 SIM, NC 517310 01 hergestellt' out.txt ||
  fail "port line: $(grep Verbindung out.txt)"
grep -q 'Kein Fehler aufgetreten' out.txt || fail "full backup final message"
[ "$(head -c 29 FULL.BCK)" = "QMX PACKED BACKUP File - V1.0" ] || fail "full backup not packed"
# shellcheck disable=SC2086
check_files FULL $files 'SYS:\NCPATH.SYS' 'PLC:\PLCMAIN.SRC'
size=$(grep -a $'\t\t' FULL.LST | cut -f3 | tr -d '\r' | awk '{s+=$1} END {print s}')
[ "$(listed FULL.LST)" = "QMX BACKUP List File - Version 1.0
[DATE]
DATE

[PATH]
FULL DISK
[DIRECTORIES]
SYS:
PLC:
QMX:
QMX:\\PROG
QMX:\\PROG\\DEEP
[SIZE]
$size Byte
[TARGETSIZE]
$(grep -A1 TARGETSIZE FULL.LST | tail -1 | tr -d '\r')
[BACKUPLIST]
SYS:\\NCPATH.SYS		7
PLC:\\PLCMAIN.SRC		9
QMX:\\A.H		$(bytes QMX/A.H)
QMX:\\EMPTY.H		0
QMX:\\P.CYC		3000
QMX:\\PROG\\LONG.H		$(bytes QMX/PROG/LONG.H)
QMX:\\PROG\\DEEP\\D.H		5
[TRANSFER STATISTICS]
Overrun: 0
Block retry: 0
; Archive: MARK" ] || fail "full backup list: $(listed FULL.LST)"
# The mark names the archive beside the list: its length and where its directory starts.
[ "$(grep -a '^; Archive: ' FULL.LST | tr -d '\r')" = "; Archive: $(stat -c %s FULL.BCK) Byte, directory at $(od -An -tu4 -j29 -N4 FULL.BCK | tr -d ' ')" ] ||
  fail "mark: $(grep -a '^; Archive: ' FULL.LST)"
grep -qE '^[0-9]+ Byte'$'\r$' <(grep -A1 TARGETSIZE FULL.LST | tail -1) ||
  fail "target size not replaced by the real size"

# Plain (N), fixed rate, one directory without subdirectories (D).
run PLAIN 'QMX:' N D B38400
[ $rc -eq 0 ] || fail "plain backup: exit $rc: $(cat out.txt)"
[ "$(head -c 29 PLAIN.BCK)" = "QMX BACKUP File - Version 1.0" ] || fail "plain backup is packed"
check_files PLAIN 'QMX:\A.H' 'QMX:\EMPTY.H' 'QMX:\P.CYC'
a=$(bytes QMX/A.H)
[ "$(listed PLAIN.LST)" = "QMX BACKUP List File - Version 1.0
[DATE]
DATE

[PATH]
QMX:
[DIRECTORIES]
[SIZE]
$((a + 3000)) Byte
[TARGETSIZE]
$((a + 3000)) Byte
[BACKUPLIST]
QMX:\\A.H		$a
QMX:\\EMPTY.H		0
QMX:\\P.CYC		3000
[TRANSFER STATISTICS]
Overrun: 0
Block retry: 0
; Archive: MARK" ] || fail "plain backup list: $(listed PLAIN.LST)"

# The scan lists what a backup takes; a scan-list backup takes those files.
run SCAN 'QMX:\PROG' S
[ $rc -eq 0 ] || fail "scan: exit $rc"
long=$(bytes QMX/PROG/LONG.H)
[ "$(listed SCAN.LST)" = "QMX BACKUP Scan Protocol - Version 1.0
[DATE]
DATE

[PATH]
QMX:\\PROG
[SCANLIST]
QMX:\\PROG\\LONG.H		$long
QMX:\\PROG\\DEEP\\D.H		5
[SIZE]
$((long + 5)) Byte
[TARGETSIZE]
$(( (long / 2 + 5 / 2) >> 10 )) kByte (approx.)
[TRANSFER STATISTICS]
Overrun: 0
Block retry: 0" ] || fail "scan list: $(listed SCAN.LST)"
[ -e SCAN.BCK ] && fail "the scan wrote an archive"
run SEL ESCAN
[ $rc -eq 0 ] || fail "scan-list backup: exit $rc: $(cat out.txt)"
check_files SEL 'QMX:\PROG\LONG.H' 'QMX:\PROG\DEEP\D.H'
[ "$(listed SEL.LST)" = "QMX BACKUP List File - Version 1.0
; Backup of selected files
[DATE]
DATE

[PATH]
QMX:\\PROG
[BACKUPLIST]
QMX:\\PROG\\LONG.H		$long
QMX:\\PROG\\DEEP\\D.H		5
[TRANSFER STATISTICS]
Overrun: 0
Block retry: 0
; Archive: MARK" ] || fail "scan-list backup list: $(listed SEL.LST)"

# The kernel dump: the one file, stored as it is also in a packed archive.
head -c 2500 /dev/urandom > root/SYS/KERNEL.DMP
run KD K
[ $rc -eq 0 ] || fail "kernel dump: exit $rc: $(cat out.txt)"
check_files KD 'SYS:\KERNEL.DMP'
[ "$(listed KD.LST)" = "QMX BACKUP List File - Version 1.0
; Backup of selected files
[DATE]
DATE

[BACKUPLIST]
SYS:\\KERNEL.DMP		0
[TRANSFER STATISTICS]
Overrun: 0
Block retry: 0
; Archive: MARK" ] || fail "kernel dump list: $(listed KD.LST)"

# An existing archive is kept when the operator says no.
before=$(md5sum < PLAIN.BCK)
printf 'n' | "$bin" PLAIN 'QMX:' >out.txt 2>&1; rc=$?
[ $rc -eq 0 ] || fail "refused overwrite: exit $rc"
grep -q '^Abgebrochen' out.txt || fail "refused overwrite: no 'Abgebrochen'"
[ "$(md5sum < PLAIN.BCK)" = "$before" ] || fail "refused overwrite changed the archive"

exit $((failures > 0))
