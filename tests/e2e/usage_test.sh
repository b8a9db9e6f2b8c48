#!/usr/bin/env bash
# Every help request and every invalid command line prints the right usage screen
# byte for byte, exits 1, and writes nothing.
source "$(dirname "$0")/test_run.sh"

check() {  # screen, then the arguments
  local screen=$1; shift
  "$bin" "$@" </dev/null >out.txt 2>err.txt
  local rc=$?
  if [ $rc -ne 1 ]; then echo "FAIL [$*]: exit $rc, want 1"; failures=$((failures+1)); fi
  if ! cmp -s out.txt "$here/golden/usage_screen_$screen.txt"; then
    echo "FAIL [$*]: output differs from usage screen $screen"; diff out.txt "$here/golden/usage_screen_$screen.txt" | head -5
    failures=$((failures+1))
  fi
  if [ -n "$(ls | grep -v -e '^out.txt$' -e '^err.txt$')" ]; then
    echo "FAIL [$*]: files were written: $(ls)"; failures=$((failures+1))
  fi
}

check 1
check 1 '?'
check 1 -x
check 1 /x
check 2 H
check 2 h
check 2 B00 H
check 1 pcom2
check 1 b9600
check 1 B00.TXT
check 1 B00 I2
check 1 B00 I16
check 1 B00 Z0
check 1 B00 ABC:
check 1 B00 DS
check 1 B00 A
check 1 B00 x
check 1 B00 T
check 1 B00 L
check 1 B00 B0
check 1 B00 PLPT1
check 1 B00 '?'
check 1 "$(printf 'A%.0s' $(seq 80))"
check 1 B00 "X$(printf 'A%.0s' $(seq 80))"

# --version alone is the one first argument with "-" that is not a help request.
check 1 --version B00
check 1 --VERSION
check 1 -version
version=$("$bin" --version 2>err.txt)
rc=$?
[ $rc -eq 0 ] && [[ $version =~ ^zizezaz\ [0-9]+\.[0-9]+\.[0-9]+$ ]] && [ ! -s err.txt ] ||
  { echo "FAIL [--version]: exit $rc, \"$version\""; failures=$((failures+1)); }

if [ $failures -eq 0 ]; then echo "usage screens: all passed"; fi
exit $((failures > 0))
