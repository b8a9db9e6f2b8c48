#!/usr/bin/env bash
# `zizezaz B C` reads a backup through without a line: good archives (plain, packed, on
# several media) pass, and each damage (a flipped byte in a packed stream, a cut archive,
# an entry past the end, a list that disagrees) is reported for its file, with exit 0
# (4 when strict), the archive and list untouched, the protocol in B.ERR.
source "$(dirname "$0")/qmxsim.sh"
writer=${ZZ_BUILD_DIR:?build dir}/tests/e2e/media_writer
source "$(dirname "$0")/media_swap.sh"

make_control ctl
serve qmx ctl

protocol() { iconv -f CP437 -t UTF-8 "$1.ERR"; }
# Runs the check of archive $1 (more arguments follow), exit code in $rc.
check() { "$bin" "$@" </dev/null >"$1.out" 2>&1; rc=$?; }
# The data offset of the directory record named $2 in archive $1.
offset_of() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = struct.unpack_from('<I', data, 29)[0]
while at + 10 < len(data):
    offset, size, flag = struct.unpack_from('<IIH', data, at)
    end = data.index(b'\0', at + 10)
    if data[at + 10:end].decode('cp437') == sys.argv[2]:
        print(offset, size, at)
        break
    at = end + 1
EOF
}

for kind in packed plain; do
  opt=""; [ $kind = plain ] && opt=N
  "$bin" GOOD F $opt </dev/null >/dev/null 2>&1 || fail "$kind: backup exit $?"
  sums=$(sha256sum GOOD.BCK GOOD.LST)
  check GOOD C
  [ "$rc" -eq 0 ] || fail "$kind: check of a good backup exit $rc"
  protocol GOOD | grep -q '^Fehlerhafte Dateien: 0' || fail "$kind: good backup has damage: $(protocol GOOD)"
  protocol GOOD | grep -q '^Abweichungen der .LST-Datei: 0' || fail "$kind: good list disagrees"
  protocol GOOD | grep -q '^Geprüfte Dateien: 7' || fail "$kind: not every file checked: $(protocol GOOD)"
  [ "$(sha256sum GOOD.BCK GOOD.LST)" = "$sums" ] || fail "$kind: the check changed the backup"
  ZIZEZAZ_EXIT_STATUS=strict check GOOD C
  [ "$rc" -eq 0 ] || fail "$kind: strict check of a good backup exit $rc"
  mv GOOD.BCK ${kind^^}.BCK; mv GOOD.LST ${kind^^}.LST
done

# Damage, each on a copy of the packed backup: what is reported, for which file.
read -r long_at long_size long_record < <(offset_of PACKED.BCK 'QMX:\PROG\LONG.H')
[ -n "$long_at" ] || fail "LONG.H not found in the archive"
damage() {  # name, then a python statement on the bytes b
  cp PACKED.BCK "$1.BCK"; cp PACKED.LST "$1.LST"
  python3 -c "
import struct, sys
b = bytearray(open('$1.BCK', 'rb').read())
$2
open('$1.BCK', 'wb').write(b)"
}
damage FLIP "b[$long_at + 20] ^= 0xFF"
damage CUT "del b[$long_at + 10:]"
damage PAST "struct.pack_into('<I', b, $long_record + 4, $long_size + 100000)"
cp PACKED.BCK LIST.BCK
sed 's/^\(QMX:\\A\.H\t\t\)[0-9]*/\199/; s/^\[BACKUPLIST\]\r$/&\nQMX:\\GONE.H\t\t5\r/' PACKED.LST > LIST.LST
while read -r name expect; do
  sums=$(sha256sum "$name.BCK" "$name.LST")
  check "$name" C
  [ "$rc" -eq 0 ] || fail "$name: exit $rc"
  protocol "$name" | grep -q -- "$expect" || fail "$name: no '$expect' in: $(protocol "$name")"
  grep -q 'Fehler' "$name.out" || fail "$name: the screen shows no error"
  [ "$(sha256sum "$name.BCK" "$name.LST")" = "$sums" ] || fail "$name: the check changed the backup"
  ZIZEZAZ_EXIT_STATUS=strict check "$name" C
  [ "$rc" -eq 4 ] || fail "$name: strict exit $rc, want 4"
done <<'EOF'
FLIP Datei : QMX:\\PROG\\LONG.H
CUT außerhalb der Backupdatei
PAST Daten außerhalb des Datenbereichs
LIST Größe laut .LST-Datei 99 Byte
LIST GONE.H
EOF
protocol FLIP | grep -q 'Datei : QMX:\\A.H' && fail "FLIP: an undamaged file is blamed"

# No archive at all: a fatal error.
printf 'not an archive at all, no' > NONE.BCK
check NONE C
[ "$rc" -eq 2 ] || fail "not an archive: exit $rc, want 2"
check MISSING C
[ "$rc" -eq 2 ] || fail "no archive file: exit $rc, want 2"

# Escape stops the check as it stops an extract.
printf '\033' | "$bin" PACKED C >esc.out 2>&1; rc=$?
[ "$rc" -eq 2 ] || fail "Escape: exit $rc: $(cat esc.out)"
protocol PACKED | grep -q 'Übertragung abgebrochen' || fail "Escape: protocol: $(protocol PACKED)"

# An archive over three media: each is asked for in turn, from the first.
mkdir -p drive media pc
export ZIZEZAZ_DRIVE_A="$work/drive,freesize=3000"
head -c 4500 /dev/urandom | base64 -w 76 > pc/big.h
printf 'small one\n' > pc/small.h
for kind in plain packed; do
  rm -rf drive/* media/*; current=1
  with_media "$writer" 'A:\B.BCK' $kind 'QMX:\SMALL.H=pc/small.h' 'QMX:\BIG.H=pc/big.h'
  [ "$rc" -eq 0 ] || fail "$kind media: writer exit $rc"
  with_media "$bin" 'A:\B' C
  [ "$rc" -eq 0 ] || fail "$kind media: check exit $rc"
  [ "$prompts" = "1 2 3 " ] || fail "$kind media: asked for '$prompts', want '1 2 3 '"
  iconv -f CP437 drive/B.ERR | grep -q '^Fehlerhafte Dateien: 0' ||
    fail "$kind media: $(iconv -f CP437 drive/B.ERR)"
  iconv -f CP437 drive/B.ERR | grep -q '^Abweichungen der .LST-Datei: 0' ||
    fail "$kind media: list disagrees: $(iconv -f CP437 drive/B.ERR)"
  # A medium that does not hold the part wanted is asked for again.
  careless=1 with_media "$bin" 'A:\B' C
  [ "$prompts" = "1 1 2 2 3 3 " ] || fail "$kind media: careless check asked for '$prompts'"
  # Giving up a medium leaves the file reported as incomplete.
  # (The full medium left in has no room for the protocol: it goes elsewhere.)
  abort_at=3 with_media "$bin" 'A:\B' C LABORT.ERR
  [ "$prompts" = "1 2 3(a) " ] || fail "$kind media: aborted check asked for '$prompts'"
  iconv -f CP437 ABORT.ERR | grep -q 'Fortsetzung auf Medium 3 fehlt' ||
    fail "$kind media: abort not reported: $(iconv -f CP437 ABORT.ERR)"
  rm -f ABORT.ERR
done

if [ $failures -eq 0 ]; then echo "archive check: all passed"; fi
exit $((failures > 0))
