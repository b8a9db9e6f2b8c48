#!/usr/bin/env bash
# Builds the whole tree with clang, warnings as errors, with the libFuzzer targets, and
# runs each target for a fixed time:
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DZZ_FUZZ=ON -DZZ_WERROR=ON
shopt -s nullglob
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    "$corpus" $seeds 2>&1 | tail -n 12
done
