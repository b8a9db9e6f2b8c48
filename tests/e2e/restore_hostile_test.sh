#!/usr/bin/env bash
# A restore given bad input: a cut archive and one whose backup never finished are
# refused before anything is sent; a list with names that try to leave the partition,
# names the archive lacks and an over-long line restores the rest and reports each;
# a file missing from the medium in the drive fails without the medium being asked for
# again; a .ERR that cannot be written for a full disk ends the run with exit code 3.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p tree/SYS tree/QMX/PROG
printf 'N1\n' > tree/SYS/NCDATA.SYS
printf 'a\n' > tree/QMX/A.H
head -c 20000 /dev/urandom > tree/QMX/PROG/Z.CYC
serve source tree
"$bin" B F B115200 </dev/null >backup.log 2>&1 || fail "backup exit $?"
stop_sims
sent() { grep -cE ' PC +(C_FL|C_CC 6 bytes +00 01$)' "$1"; }

# Cut inside the data, and never finished ("0000" where the directory's offset goes).
size=$(stat -c %s B.BCK)
head -c $((size / 2)) B.BCK > CUT.BCK
{ head -c 29 B.BCK; printf '0000'; tail -c +34 B.BCK | head -c 100; } > OPEN.BCK
for name in CUT OPEN; do
  cp B.LST $name.LST
  rm -rf got
  serve "sim-$name" got
  "$bin" $name R B115200 Y </dev/null >$name.out 2>&1
  rc=$?
  stop_sims
  [ $rc -eq 2 ] || fail "$name archive: exit $rc, want 2"
  grep -q 'Backupdatei fehlerhaft!' $name.out || fail "$name archive: no message: $(tail -3 $name.out)"
  [ "$(sent sim-$name.log)" -eq 0 ] || fail "$name archive: a file was sent or the control reset"
done

# Hostile names, names the archive lacks, an over-long line; the good ones still come.
long=$(printf 'L%.0s' $(seq 3000))
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[BACKUPLIST]' 'QMX:\..\..\..\OUT.H		2' \
  'QMX:\NOTTHERE.H		2' '/etc/passwd		3' "QMX:\\$long		3" 'QMX:\A.H		2' \
  'NOBACKSLASH		1' 'QMX:\PROG\Z.CYC		20000' > NAMES.LST
cp B.BCK NAMES.BCK
rm -rf got
serve hostile got
"$bin" NAMES R B115200 </dev/null >names.out 2>&1 || fail "hostile names: exit $?"
stop_sims
cmp -s tree/QMX/A.H got/QMX/A.H && cmp -s tree/QMX/PROG/Z.CYC got/QMX/PROG/Z.CYC ||
  fail "hostile names: the good files were not restored"
[ "$(find got -type f | wc -l)" -eq 2 ] || fail "hostile names: other files made: $(find got -type f)"
[ -e OUT.H ] || [ -e "$work/../OUT.H" ] && fail "hostile names: a file left the control's tree"
for name in 'QMX:\..\..\..\OUT.H' 'QMX:\NOTTHERE.H' '/etc/passwd'; do
  grep -qF "; Datei : $name" NAMES.ERR || fail "hostile names: $name not reported"
done
grep -q 'abgebrochen' NAMES.ERR && fail "hostile names: the restore stopped"

# A floppy list naming a file that the disk in the drive lacks: it fails at once.
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[MEDIUM]' 'Disk #1' '[BACKUPLIST]' \
  'QMX:\GONE.H		2' 'QMX:\A.H		2' 'QMX:\PROG\Z.CYC		20000' > MEDIA.LST
cp B.BCK MEDIA.BCK
rm -rf got
serve medium got
"$bin" MEDIA R B115200 </dev/null >medium.out 2>&1 || fail "missing on the medium: exit $?"
stop_sims
grep -q 'einlegen' medium.out && fail "missing on the medium: the medium was asked for"
cmp -s tree/QMX/PROG/Z.CYC got/QMX/PROG/Z.CYC || fail "missing on the medium: the rest was not restored"
grep -qF '; Datei : QMX:\GONE.H' MEDIA.ERR || fail "missing on the medium: not reported"

# The .ERR on a full disk: the run says so and ends with exit code 3, not as a success.
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[BACKUPLIST]' 'QMX:\A.H		2' > FULL.LST
cp B.BCK FULL.BCK
ln -s /dev/full FULL.ERR
rm -rf got
serve full got
"$bin" FULL R B115200 </dev/null >full.out 2>&1
rc=$?
stop_sims
[ $rc -eq 3 ] || fail "full disk for the .ERR: exit $rc, want 3"
grep -q 'Protokolldatei .*FULL.ERR kann nicht angelegt werden' full.out ||
  fail "full disk for the .ERR: not said: $(tail -3 full.out)"

if [ $failures -eq 0 ]; then echo "restore hostile: all passed"; fi
exit $((failures > 0))
