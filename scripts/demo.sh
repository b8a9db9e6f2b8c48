#!/usr/bin/env bash
# The main job on the built-in default. Sets up, builds, then runs zizezaz on the
# sample data in examples/ inside a scratch directory (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the two programs the demo runs, not the tests.
ZZ_TARGETS="zizezaz qmxsim" scripts/build.sh build
exec bash examples/demo_run.sh "$PWD/build"
