#!/usr/bin/env bash
# What a restore sends and what it says it did: text files keep every byte (a bare CR
# is data) and a NUL inside a line is sent with a warning naming the file; a file that
# was not sent is never listed as restored, and a run that restored nothing says so,
# also for an empty list, random bytes and a list without files; a damaged packed
# entry is reported as such and not sent, one of another size than listed is sent
# with a warning.
source "$(dirname "$0")/qmxsim.sh"

restored_lines() { grep -ac $'^[A-Z]*:\\\\.*\r$' "$1"; }
ends_clean() { grep -q 'Kein Fehler aufgetreten' "$1"; }

mkdir -p tree/QMX
printf 'A\rB\rC\r' > tree/QMX/CR.H
perl -e 'print map { chr($_ % 256) } 0..10239' > tree/QMX/ALL.H
printf 'G0\nM30\n' > tree/QMX/A.H
serve source tree
"$bin" T F N B115200 </dev/null >plain.log 2>&1 || fail "plain backup exit $?"
"$bin" P F B115200 </dev/null >packed.log 2>&1 || fail "packed backup exit $?"
stop_sims

# Every byte of a text file arrives; the backup's text fetch took its NULs for line ends.
serve text got
"$bin" T R B115200 </dev/null >text.out 2>&1 || fail "text restore: exit $?"
stop_sims
cmp -s tree/QMX/CR.H got/QMX/CR.H || fail "bare CRs: got $(od -c got/QMX/CR.H | head -2)"
cmp -s <(tr '\0' '\n' <tree/QMX/ALL.H) got/QMX/ALL.H ||
  fail "every byte value: $(stat -c %s got/QMX/ALL.H) bytes arrived"
ends_clean text.out || fail "text restore: not clean: $(tail -2 text.out)"
grep -q 'Warnung' T.ERR && fail "text restore: a warning for a file sent as stored"

# A NUL inside a line, from a PC file added to an archive: sent, and said so.
printf 'G0\0M30\n' > nul.h
printf 'nul.h QMX:\\NUL.H\n' > ADD.TXT
"$bin" N aADD.TXT N </dev/null >add.log 2>&1 || fail "add exit $?"
rm -rf got N.ERR
serve nul got
"$bin" N R B115200 </dev/null >nul.out 2>&1 || fail "NUL restore: exit $?"
stop_sims
cmp -s <(printf 'G0\nM30\n') got/QMX/NUL.H || fail "NUL restore: the file did not arrive"
grep -aB1 'NUL-Byte in einer Textzeile' N.ERR | grep -qF '; Datei : QMX:\NUL.H' ||
  fail "NUL restore: no warning naming the file: $(cat N.ERR)"
grep -q 'NUL-Byte in einer Textzeile' nul.out || fail "NUL restore: no warning on the screen"
[ "$(restored_lines N.ERR)" -eq 1 ] || fail "NUL restore: not listed as restored"

# A packed archive to a control without packed transfers: nothing goes, nothing is listed.
rm -rf got
serve binary got --features 02
"$bin" P R B115200 </dev/null >unpacked.out 2>&1
stop_sims
[ -z "$(find got -type f)" ] || fail "no packed transfers: files arrived: $(find got -type f)"
[ "$(restored_lines P.ERR)" -eq 0 ] || fail "no packed transfers: listed as restored: $(cat P.ERR)"
grep -q 'Keine Datei wiederhergestellt' P.ERR || fail "no packed transfers: not said"
ends_clean unpacked.out && fail "no packed transfers: ends as a clean run"

# Lists that name no file: empty, random bytes, no [BACKUPLIST].
: > EMPTY.LST
head -c 3000 /dev/urandom > RANDOM.LST
printf '%s\r\n' 'QMX BACKUP List File - Version 1.0' '[SIZE]' '12 Byte' 'QMX:\A.H		7' > NOLIST.LST
for name in EMPTY RANDOM NOLIST; do
  cp T.BCK $name.BCK
  rm -rf got
  serve "sim-$name" got
  "$bin" $name R B115200 </dev/null >$name.out 2>&1
  stop_sims
  [ -z "$(find got -type f)" ] || fail "$name list: files arrived"
  grep -q 'nennt keine Datei: nichts wiederhergestellt' $name.ERR || fail "$name list: not said in the .ERR"
  ends_clean $name.out && fail "$name list: ends as a clean run"
done

# A damaged packed entry: its stream's first codes are set to one above any defined.
cp P.BCK D.BCK; cp P.LST D.LST
at=$(grep -obUa 'HC01' D.BCK | head -1 | cut -d: -f1)
printf '\377\377\377\377' | dd of=D.BCK bs=1 seek=$((at + 4)) conv=notrunc status=none
rm -rf got
serve damaged got
"$bin" D R B115200 </dev/null >damaged.out 2>&1
stop_sims
[ "$(find got -type f | wc -l)" -eq 2 ] || fail "damaged entry: want the 2 others: $(find got -type f)"
grep -aB1 'Gepackte Daten im Backup besch' D.ERR | grep -qF '; Datei : QMX:\' ||
  fail "damaged entry: not reported with its name: $(cat D.ERR)"
grep -q 'Nicht gen' D.ERR damaged.out && fail "damaged entry: reported as lack of memory"
[ "$(restored_lines D.ERR)" -eq 2 ] || fail "damaged entry: listed as restored"
[ "$(grep -cE ' PC +C_FL' damaged.log)" -eq 2 ] || fail "damaged entry: it was sent"

# Sizes a packed stream does not unpack to: a list rebuilt from the archive gives the
# stored sizes, and every file goes without a word; a size that is neither is sent
# with a warning giving both.
cp P.BCK G.BCK
"$bin" G G </dev/null >rebuild.log 2>&1 || fail "rebuild exit $?"
sed $'s/^QMX:\\\\A.H\t\t7\r$/QMX:\\\\A.H\t\t70\r/' P.LST > W.LST
cp P.BCK W.BCK
grep -q $'A.H\t\t70' W.LST || fail "the size to change is not in the list"
for name in G W; do
  rm -rf got
  serve "sizes-$name" got
  "$bin" $name R B115200 </dev/null >$name.out 2>&1 || fail "$name list: exit $?"
  stop_sims
  diff -r tree got >/dev/null || fail "$name list: restored tree differs"
done
grep -q 'Warnung' G.ERR && fail "rebuilt list: a warning: $(cat G.ERR)"
grep -aB1 'ergeben 7 statt der gelisteten 70 Byte' W.ERR | grep -qF '; Datei : QMX:\A.H' ||
  fail "listed size: no warning: $(cat W.ERR)"

if [ $failures -eq 0 ]; then echo "restore report: all passed"; fi
exit $((failures > 0))
