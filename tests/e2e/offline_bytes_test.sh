#!/usr/bin/env bash
# What the add and extract runs write, byte for byte: archives, lists and protocols of
# a new and a re-added archive, packed and plain, and every file extracted from them,
# compared with the digests in golden/offline_bytes.sha256. The run dates in the lists
# are masked. A change that is meant to alter the output regenerates the digests with
#   ZZ_UPDATE_GOLDEN=1 ctest -R offline_bytes
# and shows the change in the commit.
source "$(dirname "$0")/test_run.sh"
golden=$here/golden/offline_bytes.sha256
run() { "$bin" "$@" </dev/null >>"$work/run.log" 2>&1; }

# --- the fixture: small NC programs, text with every kind of line end, CR LF pairs
# astride the stream buffers, a program long enough to restart the packer's dictionary,
# binary bytes, an empty file, and names in another case than the add lists use.
mkdir -p pc/Sub
for i in 1 2 3 4 5 6 7 8; do
  printf '%%\nO100%d\nN10 G90 G54\nN20 G00 X%d0 Y-%d5\nN30 M30\n' "$i" "$i" "$i" > "pc/prog$i.h"
done
printf 'unix\ndos\r\nlone\rcr\r\r\nend cr\r' > pc/crlf.txt
{ head -c 16383 /dev/zero | tr '\0' a; printf '\r\n'
  head -c 16382 /dev/zero | tr '\0' b; printf '\r\n\r'
  head -c 8190 /dev/zero | tr '\0' c; printf '\r\r\n'; } > pc/edge.txt
LC_ALL=C awk 'BEGIN { for (n = 1; n <= 2500; n++)
  printf "N%d G01 X%d.%03d Y%d.%03d F%d\r\n", n * 10, n % 97, (n * 37) % 1000, n % 53, (n * 91) % 1000, 100 + n % 7 }' > pc/long.nc
LC_ALL=C awk 'BEGIN { for (n = 0; n < 6000; n++) { c = (n * 131 + int(n / 7)) % 256; if (c == 26) c = 27; printf "%c", c } }' > pc/bin.dat
: > pc/empty.h
printf 'G00 X0\nM30\n' > pc/Sub/Mixed.Nc
printf 'upper twin\n' > pc/Twin.h; printf 'lower twin\n' > pc/twin.h

cat > list.txt <<'LIST'
; the first add: list lines, wildcards, names in another case
pc/prog*.h        QMX:\PROG\

pc/PROG1.H        QMX:\UPPER\P1.H
PC\SUB\mixed.nc   qmx:\sub\mixed.nc
pc/long.nc        QMX:\LONG.NC
pc/edge.txt       QMX:\EDGE.TXT
pc/crlf.txt       QMX:\CRLF.TXT
pc/bin.dat        QMX:\BIN.DAT
pc/empty.h        QMX:\EMPTY.H
pc/*.TXT          QMX:\T\X*.T
pc/*.h            qmx:case
pc/missing.h      QMX:\MISSING.H
PC\SUB\*.NC       QMX:\S\
pc/TWIN.H         QMX:\TWIN.H
pc/prog1.h
pc/Sub/../prog2.h QMX:\DOTDOT.H
pc/prog?.h        QMX:\Q\
LIST
cat > more.txt <<'LIST'
; the re-add: a changed file, a new one, one name twice, a wildcard again
pc/prog1.h   QMX:\PROG\PROG1.H
pc/new.h     QMX:\NEW.H
pc/prog3.h   QMX:\DUP.H
pc/prog4.h   QMX:\DUP.H
pc/prog*.h   QMX:\PROG\
LIST

# Every archive name the first add gives (for the extracts).
names='QMX:\PROG\PROG1.H QMX:\PROG\PROG8.H QMX:\UPPER\P1.H QMX:\SUB\MIXED.NC QMX:\LONG.NC
QMX:\EDGE.TXT QMX:\CRLF.TXT QMX:\BIN.DAT QMX:\EMPTY.H QMX:\T\XRLF.T QMX:\T\XDGE.T
QMX:\DOTDOT.H QMX:\S\MIXED.NC QMX:\TWIN.H'

for kind in packed plain; do
  opt=""; [ $kind = plain ] && opt=N
  mkdir "$kind" && cd "$kind"
  ln -s ../pc pc; ln -s ../list.txt list.txt; ln -s ../more.txt more.txt
  run B aLIST.TXT $opt
  cp B.BCK first.BCK; cp B.LST first.LST; cp B.ERR first.ERR
  for name in $names; do
    mkdir -p x && (cd x && run ../B "x$name" && for f in *; do mv "$f" "../x.${name//[\\:]/_}.$f"; done)
  done
  cd ..
done

# The re-add changes prog1.h and adds new.h into the existing archives.
printf '%%\nO1001\nN10 G91\nN20 M30\n' > pc/prog1.h
printf 'brand new\n' > pc/new.h
for kind in packed plain; do
  cd "$kind"
  run B aMORE.TXT
  for name in 'QMX:\PROG\PROG1.H' 'QMX:\DUP.H' 'QMX:\NEW.H' 'QMX:\LONG.NC'; do
    mkdir -p x && (cd x && run ../B "x$name" && for f in *; do mv "$f" "../re.${name//[\\:]/_}.$f"; done)
  done
  rmdir x
  cd ..
done

# Digests of everything written, the run dates masked.
date_line='^(; )?[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r$'
digests() {
  for f in packed/* plain/*; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    case $f in
      *.LST) sum=$(sed -E "s/$date_line/<date>\r/" "$f" | sha256sum) ;;
      *) sum=$(sha256sum < "$f") ;;
    esac
    printf '%s %8d %s\n' "${sum%% *}" "$(stat -c %s "$f")" "$f"
  done
}
digests > digests.txt
if [ -n "${ZZ_UPDATE_GOLDEN:-}" ]; then
  cp digests.txt "$golden"
  echo "offline bytes: digests written to $golden"
  exit 0
fi
if ! diff "$golden" digests.txt; then
  echo "FAIL: the add or extract output differs from golden/offline_bytes.sha256 (above)"
  tail -20 run.log
  exit 1
fi
echo "offline bytes: $(wc -l < digests.txt) files as before"
