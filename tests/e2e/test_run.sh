# The set-up every e2e test shares (sourced, not a test itself): $bin (zizezaz), a scratch
# directory $work that is the current directory and goes at exit (through `at_exit`,
# which a test may extend), and `fail`, which counts into $failures. A test ends with
# `exit $((failures > 0))`.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${ZIZEZAZ:?path of zizezaz}
work=$(mktemp -d)
at_exit() { rm -rf "$work"; }
trap at_exit EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures+1)); }
