#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test.
#   scripts/test.sh [DIR] [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${1:-build}; shift || true
scripts/build.sh "$dir" -DZZ_WERROR=ON "$@"
cd "$dir"
ctest --output-on-failure -j "$(nproc)"
