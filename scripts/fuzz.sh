#!/usr/bin/env bash
# Builds the libFuzzer targets and the programs with clang, warnings as errors (so the
# product code also passes clang's warnings), and runs each target for a fixed time:
#   scripts/fuzz.sh [SECONDS] [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}; shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZZ_FUZZ=ON -DZZ_WERROR=ON "$@" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target zz_fuzz_targets zizezaz qmxsim
shopt -s nullglob
# Every target runs, even after one found a crash; the run fails at the end, naming them.
crashed=()
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    "$corpus" $seeds 2>&1 | tail -n 12 || crashed+=("$name")
done
if [ ${#crashed[@]} -gt 0 ]; then
  echo "fuzzing found crashes in: ${crashed[*]}" >&2
  exit 1
fi
