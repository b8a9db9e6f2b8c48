#!/usr/bin/env bash
# The demo: qmxsim serves the sample control tree of examples/control on a
# pseudo-terminal; zizezaz backs the whole control up (option F) in line mode, with its
# progress dots; then the list file is shown and one file extracted from the archive.
# Finally the offline runs: add PC files to an archive and rebuild a list. Build dir $1.
set -euo pipefail
build=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$examples/control" "$examples/add_list.txt" "$work/"
cd "$work"

echo "\$ qmxsim --root control --pty $work/com1 --baud 38400 &"
"$build/sim/qmxsim" --root control --pty "$work/com1" --baud 38400 --log qmxsim.log > ready.txt &
sim_pid=$!
for _ in $(seq 1 100); do grep -q '^ready' ready.txt 2>/dev/null && break; sleep 0.05; done
cat ready.txt
export ZIZEZAZ_COM1=$work/com1

run() { echo; echo "\$ zizezaz $*"; "$build/zizezaz" "$@" </dev/null; echo "(exit code $?)"; }
run DEMO F
echo; echo "--- DEMO.LST"; cat DEMO.LST
mkdir out && cd out
run ../DEMO 'xQMX:\PROG\FLANGE.H'
echo; echo "--- extracted FLANGE.H"; cat FLANGE.H
cd ..

run ADDED aADD_LIST.TXT
echo; echo "--- ADDED.LST"; cat ADDED.LST
run ADDED G
echo; echo "--- rebuilt ADDED.LST"; cat ADDED.LST
