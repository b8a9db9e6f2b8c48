#!/usr/bin/env bash
# The main job against qmxsim: backup of the sample control, restore into an empty one,
# and the comparison of both trees. Sets up and builds first (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the two programs the demo runs, not the tests.
ZZ_TARGETS="zizezaz qmxsim" scripts/build.sh build
exec bash examples/round_trip_run.sh "$PWD/build"
