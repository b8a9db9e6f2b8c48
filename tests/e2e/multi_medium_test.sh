#!/usr/bin/env bash
# An archive spread over small media (a drive mapped with freesize), written through the
# transfer path with the medium prompt answered on stdin while the medium's directory is
# swapped, is extracted by zizezaz: a file that spans media comes out whole, plain and
# packed.
source "$(dirname "$0")/test_run.sh"
writer=${ZZ_BUILD_DIR:?build dir}/tests/e2e/media_writer
source "$(dirname "$0")/media_swap.sh"

mkdir -p drive media pc out
export ZIZEZAZ_DRIVE_A="$work/drive,freesize=3000"
head -c 4500 /dev/urandom | base64 -w 76 > pc/big.h      # about 6 kB: three media
printf 'small one\n' > pc/small.h
for kind in plain packed; do
  rm -rf drive/* media/*; current=1
  with_media "$writer" 'A:\B.BCK' $kind 'QMX:\SMALL.H=pc/small.h' 'QMX:\BIG.H=pc/big.h'
  [ "$rc" -eq 0 ] || fail "$kind: writer exit $rc"
  [ "$prompts" = "2 3 " ] || fail "$kind: writer asked for media '$prompts', want '2 3 '"
  for m in 1 2 3; do
    f=$([ "$m" = "$current" ] && echo drive/B.BCK || echo "media/$m/B.BCK")
    [ -f "$f" ] || fail "$kind: medium $m has no archive"
  done
  grep -q $'^Disk #3\r$' drive/B.LST || fail "$kind: list lacks the medium sections"

  cd out; rm -f ./*
  with_media "$bin" 'A:\B' 'xQMX:\BIG.H'
  cd ..
  [ "$rc" -eq 0 ] || fail "$kind: extract exit $rc"
  [ "$prompts" = "1 2 3 " ] || fail "$kind: extract asked for media '$prompts', want '1 2 3 '"
  cmp -s out/BIG.H <(sed 's/$/\r/' pc/big.h) || fail "$kind: the spanning file did not come out whole"

  # A medium that cannot hold the part asked for is asked for again: the last one left
  # in when the first is wanted, the first left in for the second, the second again for
  # the third.
  cd out; rm -f ./*
  careless=1 with_media "$bin" 'A:\B' 'xQMX:\BIG.H'
  cd ..
  [ "$rc" -eq 0 ] || fail "$kind: careless extract exit $rc"
  [ "$prompts" = "1 1 2 2 3 3 " ] || fail "$kind: careless extract asked for '$prompts'"
  cmp -s out/BIG.H <(sed 's/$/\r/' pc/big.h) || fail "$kind: careless extract is not whole"

  # Giving up during the continuation leaves no fragment behind.
  cd out; rm -f ./*
  abort_at=3 with_media "$bin" 'A:\B' 'xQMX:\BIG.H'
  cd ..
  [ "$rc" -eq 2 ] || fail "$kind: aborted extract exit $rc"
  [ "$prompts" = "1 2 3(a) " ] || fail "$kind: aborted extract asked for '$prompts'"
  [ -e out/BIG.H ] && fail "$kind: aborted extract left a fragment"
  insert 3
done

if [ $failures -eq 0 ]; then echo "multi-medium: all passed"; fi
exit $((failures > 0))
