#!/usr/bin/env bash
# The demo: builds an archive from the sample files with the add run, rebuilds its list,
# extracts one file and shows what came out. Build dir as $1.
set -euo pipefail
build=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/control" "$examples/add_list.txt" "$work/"
cd "$work"
run() { echo; echo "\$ zizezaz $*"; "$build/zizezaz" "$@" </dev/null; echo "(exit code $?)"; }
run DEMO aADD_LIST.TXT
echo; echo "--- DEMO.LST"; cat DEMO.LST
echo "--- DEMO.ERR"; cat DEMO.ERR
run DEMO 'xQMX:\PROG\FLANGE.H'
echo; echo "--- extracted FLANGE.H"; cat FLANGE.H
run DEMO G
echo; echo "--- rebuilt DEMO.LST"; cat DEMO.LST
