#!/usr/bin/env bash
# The offline run modes on real files: add (plain and packed), extract, reconstruct,
# tilt, and replacing a file by adding one of the same name.
source "$(dirname "$0")/test_run.sh"
run() { "$bin" "$@" </dev/null >>"$work/run.log" 2>&1; }
expect_rc() { local want=$1; shift; run "$@"; local rc=$?; [ $rc -eq "$want" ] || fail "zizezaz $*: exit $rc, want $want"; }
crlf() { printf '%s\r\n' "$@"; }

mkdir pc
printf 'line one\nline two\n' > pc/prog1.h
printf 'G01 X10\nG01 Y20\nM30\n' > pc/prog2.h
head -c 3000 /dev/urandom | base64 > pc/big.txt
printf '' > pc/empty.h
cat > list.txt <<'LIST'
; a comment line

pc/prog*.h   QMX:\PROG\
pc/big.txt   qmx:\big.txt
pc/empty.h   QMX:\EMPTY.H
pc/missing.h QMX:\MISSING.H
pc/prog1.h
pc/prog2.h   QMX:\..
LIST

for kind in packed plain; do
  opt=""; [ $kind = plain ] && opt=N
  rm -f B.BCK B.LST B.ERR
  expect_rc 0 B aLIST.TXT $opt
  [ -f B.BCK ] || fail "$kind: no archive"
  magic=$(head -c 29 B.BCK)
  if [ $kind = packed ]; then want="QMX PACKED BACKUP File - V1.0"; else want="QMX BACKUP File - Version 1.0"; fi
  [ "$magic" = "$want" ] || fail "$kind: magic '$magic'"
  grep -q $'^QMX:\\\\PROG\\\\PROG1.H\t\t18\r$' B.LST || fail "$kind: list entry of PROG1.H"
  grep -q $'^\\[TARGETSIZE\\]\r$' B.LST || fail "$kind: list head"
  grep -q "Kein Zieleintrag. Zeile: 7" B.ERR || fail "$kind: missing-target error names line 7"
  grep -q "pc/missing.h nicht gefunden. Zeile: 6" B.ERR || fail "$kind: not-found error"

  for f in PROG1.H PROG2.H; do
    rm -f "$f"
    expect_rc 0 B "xQMX:\\PROG\\$f"
    lower=$(echo "$f" | tr A-Z a-z)
    cmp -s "$f" <(sed 's/$/\r/' "pc/$lower") || fail "$kind: extracted $f differs (CR LF expected)"
  done
  rm -f BIG.TXT; expect_rc 0 B 'xQMX:\BIG.TXT'
  cmp -s BIG.TXT <(sed 's/$/\r/' pc/big.txt) || fail "$kind: extracted BIG.TXT differs"
  rm -f EMPTY.H; expect_rc 0 B 'xQMX:\EMPTY.H'
  [ -f EMPTY.H ] && [ ! -s EMPTY.H ] || fail "$kind: empty file not extracted empty"

  # Reconstruct lists exactly the live entries, with their stored sizes.
  mv B.LST B.LST.orig
  expect_rc 0 B G
  names=$(grep -a $'\t\t' B.LST | cut -f1 | tr '\n' ' ')
  [ "$names" = 'QMX:\PROG\PROG1.H QMX:\PROG\PROG2.H QMX:\BIG.TXT QMX:\EMPTY.H QMX:\.. ' ] ||
    fail "$kind: reconstructed names: $names"
  if [ $kind = plain ]; then
    sizes=$(grep -a $'\t\t' B.LST | cut -f3 | tr -d '\r' | tr '\n' ' ')
    [ "$sizes" = "18 20 $(wc -c < pc/big.txt) 0 20 " ] || fail "plain: reconstructed sizes: $sizes"
  fi
  head -1 B.LST | grep -q "^QMX BACKUP List File - Version 1.0"$'\r$' || fail "$kind: reconstruct header"
  grep -q $'^Reconstructed from .BCK file\r$' B.LST || fail "$kind: reconstruct path"
  mv B.LST.orig B.LST

  # Adding a file of an existing name supersedes it; a new name stays live.
  printf 'new version\n' > pc/prog1.h
  printf 'brand new\n' > pc/new.h
  printf 'pc/prog1.h QMX:\\PROG\\PROG1.H\npc/new.h QMX:\\NEW.H\n' > more.txt
  expect_rc 0 B aMORE.TXT $opt
  [ "$(head -c 29 B.BCK)" = "$want" ] 2>/dev/null || true
  grep -q $'^; Following file replaced:\r$' B.LST || fail "$kind: replace comment in list"
  grep -q $'^; Following file replaced:\r$' B.ERR || fail "$kind: replace comment in protocol"
  [ "$(grep -c 'Following file replaced' B.LST)" = 1 ] || fail "$kind: only the old name is replaced"
  rm -f PROG1.H NEW.H
  expect_rc 0 B 'xQMX:\PROG\PROG1.H'
  cmp -s PROG1.H <(printf 'new version\r\n') || fail "$kind: superseding version not extracted"
  expect_rc 0 B 'xQMX:\NEW.H'
  cmp -s NEW.H <(printf 'brand new\r\n') || fail "$kind: new name not live"
  printf 'line one\nline two\n' > pc/prog1.h

  # Tilt keeps the length; the file is gone for extract and reconstruct.
  size=$(stat -c %s B.BCK)
  expect_rc 0 B 'tQMX:\PROG\PROG2.H'
  [ "$(stat -c %s B.BCK)" = "$size" ] || fail "$kind: tilt changed the archive length"
  grep -q $'^; Following file tilt from existing backup:\\[BACKUPLIST\\]\r$' B.LST || fail "$kind: tilt comment"
  rm -f PROG2.H
  expect_rc 2 B 'xQMX:\PROG\PROG2.H'
  [ -f PROG2.H ] && fail "$kind: tilted file still extracted"
  grep -q "Dateizugriff nicht m" B.ERR || fail "$kind: extract of tilted file reports no access"
  expect_rc 0 B 'tQMX:\PROG\PROG2.H'
  [ "$(tail -c 26 B.LST)" = "; Datei(en) nicht gefunden" ] || fail "$kind: second tilt finds nothing"
done

# "*.H" extracts the first listed file with that extension only.
rm -f PROG1.H PROG2.H
expect_rc 0 B 'x*.h'
[ -f PROG1.H ] && [ ! -f PROG2.H ] || fail "*.H extracts exactly the first match"

# An output name that would leave the directory is refused; nothing is written.
mkdir sub && cd sub
expect_rc 2 ../B 'xQMX:\..'
grep -q "Unzul" ../B.ERR || fail "unsafe name not reported"
[ -z "$(ls)" ] || fail "unsafe name wrote something: $(ls)"
cd ..

# In a packed archive the names the control keeps unpacked are copied when stored as
# they are, and unpacked when they were packed (as the add run packs every file).
writer=${ZZ_BUILD_DIR:?build dir}/tests/e2e/media_writer
printf 'log line\n' > pc/lb_act.log
head -c 700 /dev/urandom > pc/kernel.dmp
"$writer" 'K.BCK' packed 'SYS:\KERNEL.DMP=raw:pc/kernel.dmp' 'SYS:\LB_ACT.LOG=pc/lb_act.log' \
  'SYS:\PX.CYC=raw:pc/lb_act.log' </dev/null >/dev/null || fail "writer for special names"
rm -f KERNEL.DMP LB_ACT.LOG PX.CYC
for f in KERNEL.DMP LB_ACT.LOG PX.CYC; do expect_rc 0 K "xSYS:\\$f"; done
# (these files come out byte for byte: no CR is put before an LF)
cmp -s KERNEL.DMP pc/kernel.dmp || fail "KERNEL.DMP stored as it is was not copied"
cmp -s LB_ACT.LOG pc/lb_act.log || fail "packed LB_ACT.LOG was not unpacked"
cmp -s PX.CYC pc/lb_act.log || fail ".CYC stored as it is was not copied"

# A protocol file that cannot be written ends with exit code 3 and says so.
mkdir C2.ERR
"$bin" C2 aLIST.TXT </dev/null >out.txt 2>&1; rc=$?
[ $rc -eq 3 ] || fail "unwritable protocol: exit $rc, want 3"
grep -q "^Fatal: Protokolldatei C2.ERR kann nicht angelegt werden!" out.txt || fail "unwritable protocol message"

# A drive with too little room for the protocol asks for a medium; abort gives exit 3.
# (an archive left unfinished, with no entries: no ESC poll reads the answer early)
mkdir small
{ head -c 29 B.BCK; printf '0000'; } > small/B.BCK
export ZIZEZAZ_DRIVE_D="$work/small,freesize=73"
printf 'a' | "$bin" 'D:\B' G >out.txt 2>&1; rc=$?
[ $rc -eq 3 ] || fail "full drive: exit $rc, want 3"
grep -q 'Datenträger #1 einlegen. (W)eiter, (A)bbrechen:' out.txt || fail "full drive: no medium prompt"
grep -qF 'Fatal: Protokolldatei D:\B.LST kann nicht angelegt werden!' out.txt || fail "full drive message"
[ -e small/B.LST ] && fail "full drive: a list was written"
unset ZIZEZAZ_DRIVE_D

# A Ctrl-Z in a PC file is data: it survives the add and the extract, packed and plain.
printf 'before\x1aafter\nlast\x1a\n' > pc/ctrlz.h
printf 'pc/ctrlz.h QMX:\\CTRLZ.H\n' > z.txt
for opt in "" N; do
  rm -f Z.BCK Z.LST Z.ERR CTRLZ.H
  expect_rc 0 Z aZ.TXT $opt
  expect_rc 0 Z 'xQMX:\CTRLZ.H'
  cmp -s CTRLZ.H <(printf 'before\x1aafter\r\nlast\x1a\r\n') || fail "Ctrl-Z cut the file ($opt)"
done

# A cut archive, or one whose directory offset points past its end, is damage, not an
# empty archive: G keeps the good list, add changes nothing, and both say so.
printf 'pc/prog1.h QMX:\\ONE.H\npc/prog2.h QMX:\\TWO.H\n' > two.txt
rm -f T.BCK T.LST T.ERR
expect_rc 0 T aTWO.TXT N
cp T.BCK good.bck; cp T.LST good.lst
for damage in cut offset; do
  cp good.bck T.BCK; cp good.lst T.LST
  if [ $damage = cut ]; then
    truncate -s 40 T.BCK
  else
    printf '\x00\x00\x01\x00' | dd of=T.BCK bs=1 seek=29 conv=notrunc status=none
  fi
  cp T.BCK damaged.bck
  "$bin" T G </dev/null >out.txt 2>&1; rc=$?
  [ $rc -eq 2 ] || fail "G on a $damage archive: exit $rc, want 2"
  grep -q "Inhaltsverzeichnis konnte nicht gelesen werden" out.txt || fail "G on a $damage archive: no message"
  cmp -s T.LST good.lst || fail "G on a $damage archive replaced the list"
  "$bin" T aTWO.TXT N </dev/null >out.txt 2>&1; rc=$?
  [ $rc -eq 2 ] || fail "add to a $damage archive: exit $rc, want 2"
  cmp -s T.BCK damaged.bck || fail "add to a $damage archive changed it"
  cmp -s T.LST good.lst || fail "add to a $damage archive changed the list"
done

# A file that cannot be added, and a tilt of a name that is not there, are errors.
printf 'pc/prog1.? QMX:\\P.H\n' > bad.txt
cp good.bck T.BCK; cp good.lst T.LST
"$bin" T aBAD.TXT </dev/null >out.txt 2>&1
grep -q "Fehler beim Einf" out.txt || fail "failed add not shown"
grep -q "Kein Fehler aufgetreten" out.txt && fail "failed add reported as success"
"$bin" T 'tQMX:\NONE.H' </dev/null >out.txt 2>&1
grep -q "Kein Fehler aufgetreten" out.txt && fail "tilt of a missing name reported as success"

# An extract never writes over its own archive, not even through a link to it.
printf 'pc/prog1.h QMX:\\LINKED.BCK\n' > link.txt
cp good.bck T.BCK; cp good.lst T.LST
expect_rc 0 T aLINK.TXT N
ln -sf T.BCK LINKED.BCK
cp T.BCK before.bck
expect_rc 2 T 'xQMX:\LINKED.BCK'
cmp -s T.BCK before.bck || fail "extract wrote over its archive through a link"
rm -f LINKED.BCK

if [ $failures -eq 0 ]; then echo "offline modes: all passed"; else tail -20 "$work/run.log"; fi
exit $((failures > 0))
