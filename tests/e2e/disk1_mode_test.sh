#!/usr/bin/env bash
# The "DISK1\" mode (media as directories beside the program's) is chosen by where the
# program's file is, not by how it was started: run through PATH from a directory named
# DISK1, zizezaz asks for a missing medium and takes the answer instead of looping.
source "$(dirname "$0")/test_run.sh"
writer=${ZZ_BUILD_DIR:?build dir}/tests/e2e/media_writer

mkdir -p drive pc DISK1 path taken
export ZIZEZAZ_DRIVE_A="$work/drive,freesize=3000"
head -c 4500 /dev/urandom | base64 -w 76 > pc/big.h
# An archive over three media; the drive is left holding the last one.
coproc WRITE { "$writer" 'A:\B.BCK' plain 'QMX:\BIG.H=pc/big.h' 2>&1; }
pid=$WRITE_PID in=${WRITE[0]} to=${WRITE[1]}
while IFS= read -r -d ':' chunk <&"$in"; do
  if [[ "$chunk" == *einlegen.\ \(W\)eiter,\ \(A\)bbrechen ]]; then
    rm -rf taken; mv drive taken; mkdir drive
    printf 'w' >&"$to"
  fi
done
wait "$pid" || fail "the archive could not be written"
[ -f drive/B.BCK ] || fail "no archive was written"
ln -s "$bin" path/zizezaz

cd DISK1
out=$(printf 'a' | PATH="$work/path:$PATH" timeout 60 zizezaz 'A:\B' 'xQMX:\BIG.H' 2>&1)
rc=$?
cd ..
[ $rc -ne 124 ] || fail "started through PATH from DISK1: the extract never ended"
grep -q 'einlegen. (W)eiter, (A)bbrechen:' <<<"$out" ||
  fail "started through PATH from DISK1: no medium prompt; output: $out"

if [ $failures -eq 0 ]; then echo "disk1 mode: all passed"; fi
exit $((failures > 0))
