#!/usr/bin/env bash
# The README's lines for trying the programs by hand (qmxsim on a pty, a backup and a
# scan against it) work as written, from the root of a clone whose build is in `build`.
source "$(dirname "$0")/test_run.sh"
src=${ZZ_SOURCE_DIR:?}

# The indented block that follows the paragraph saying "By hand".
awk '/By hand/ { found = 1; next }
     found && /^    / { print substr($0, 5); started = 1; next }
     found && started && !/^$/ { exit }' "$src/README.md" > by_hand.sh
grep -q 'zizezaz DEMO F' by_hand.sh || fail "no by-hand lines found in the README: $(cat by_hand.sh)"

# A clone as the README assumes it: the sources, with the build in `build`.
mkdir clone
ln -s "$src/examples" clone/examples
ln -s "${ZZ_BUILD_DIR:?}" clone/build
(cd clone && TMPDIR=$work timeout 120 bash -e ../by_hand.sh) >out.txt 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the README's lines end with $rc: $(tail -5 out.txt)"
[ "$(grep -c 'Kein Fehler aufgetreten' out.txt)" -eq 2 ] || fail "backup and scan: $(cat out.txt)"
grep -q '^\[SCANLIST\]' out.txt || fail "the scan list was not shown readable: $(cat out.txt)"

exit $((failures > 0))
