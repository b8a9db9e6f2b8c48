#!/usr/bin/env bash
# A backup in the "DISK1" mode (the program in a folder DISK1 of a small drive, each
# folder DISKn one medium) over three such folders, plain and packed, restored from the
# last folder into an empty qmxsim: the list marks every medium, and every file comes
# back whole, the one split across two folders included; extract finds each of them.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p emu/DISK1 emu/DISK2 emu/DISK3 tree/SYS tree/PLC tree/QMX/PROG
cp "$bin" emu/DISK1/zizezaz
# Each folder holds the program, as each floppy of such a set does; links take no room.
ln emu/DISK1/zizezaz emu/DISK2/zizezaz
ln emu/DISK1/zizezaz emu/DISK3/zizezaz
program_size=$(stat -c %s emu/DISK1/zizezaz)
export ZIZEZAZ_DRIVE_E="$work/emu,freesize=$((program_size + 4000))"
perl -e 'srand(3); print map { sprintf("N%05d X%d\n", $_, int(rand(999))) } 1..260' > tree/QMX/PROG/BIG.H
printf 'NCPATH\n' > tree/SYS/NCPATH.SYS
printf 'plc\n' > tree/PLC/X.H
printf 'G0\nM30\n' > tree/QMX/A.H
perl -e 'srand(5); print map { chr(int(rand(256))) } 1..2500' > tree/QMX/T.CYC
perl -e 'srand(6); print map { chr(int(rand(256))) } 1..3500' > tree/QMX/R.CYC

for kind in plain packed; do
  option=N
  [ $kind = packed ] && option=
  find emu -type f ! -name zizezaz -delete
  serve source tree
  out=$(cd emu/DISK1 && ./zizezaz B F $option B115200 </dev/null 2>&1)
  rc=$?
  stop_sims
  [ $rc -eq 0 ] || fail "$kind: backup exit $rc: $out"
  list=$(ls emu/DISK*/B.LST 2>/dev/null | tail -1)
  [ -n "$list" ] || { fail "$kind: no list written"; continue; }
  [ -f emu/DISK3/B.BCK ] || fail "$kind: the backup did not reach the third folder"
  media=$(grep -ac '^Disk #' "$list")
  [ "$media" -ge 3 ] || fail "$kind: the list marks $media media: $(tr -d '\r' < "$list")"
  grep -aq $'^Disk #1\r$' "$list" || fail "$kind: the first medium is not marked"

  rm -rf got
  serve target got --reset-time 1
  out=$(cd "$(dirname "$list")" && ../DISK1/zizezaz B R B115200 Y Z1 </dev/null 2>&1)
  rc=$?
  stop_sims
  [ $rc -eq 0 ] || fail "$kind: restore exit $rc: $out"
  grep -q 'Kein Fehler aufgetreten' <<<"$out" || fail "$kind: restore reports: $out"
  diff -r tree got >/dev/null || fail "$kind: restored tree differs: $(diff -r tree got 2>&1 | head -5)"

  # Extract finds each file and each continued part too. It writes into the medium folder
  # it stands in, so the media get room for the outputs here.
  for path in 'QMX:\PROG\BIG.H' 'QMX:\R.CYC' 'QMX:\T.CYC' 'QMX:\A.H'; do
    name=${path##*\\}; host=tree/${path/:\\//}; host=${host//\\//}
    rm -f emu/DISK*/"$name"
    out=$(cd "$(dirname "$list")" &&
          ZIZEZAZ_DRIVE_E="$work/emu,freesize=$((program_size + 100000))" \
            ../DISK1/zizezaz B "x$path" </dev/null 2>&1)
    rc=$?
    extracted=$(ls emu/DISK*/"$name" 2>/dev/null | head -1)
    [ $rc -eq 0 ] && [ -n "$extracted" ] && cmp -s "$extracted" <(as_extracted "$host") ||
      fail "$kind: extract of $path: exit $rc: $(tail -2 <<<"$out")"
  done
done

if [ $failures -eq 0 ]; then echo "disk1 round trip: all passed"; fi
exit $((failures > 0))
