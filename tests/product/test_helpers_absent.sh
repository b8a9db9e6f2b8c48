#!/usr/bin/env bash
# The product's binaries hold none of the test helpers: every class or struct that a
# `testing/` folder declares, and nothing from a `testing` namespace (our helpers' or
# GoogleTest's), may appear in the symbols of the given programs and libraries.
# Usage: test_helpers_absent.sh SOURCE_DIR BINARY...
set -u
source_dir=${1:?source directory}; shift
[ $# -gt 0 ] || { echo "no binaries given"; exit 2; }

# Types the helpers' headers define at namespace level (not forward declarations).
names=$(find "$source_dir/src" "$source_dir/sim" -path '*/testing/*.h' -print0 |
  xargs -0 sed -nE 's/^(class|struct)[[:space:]]+([A-Z][A-Za-z0-9_]*)[^;]*$/\2/p' |
  sort -u)
[ -n "$names" ] || { echo "no test helpers found under $source_dir"; exit 2; }
pattern="(^|[^A-Za-z0-9_])($(echo "$names" | paste -sd'|'))([^A-Za-z0-9_]|$)|(^|[^A-Za-z0-9_:])testing::|::testing::"

failures=0
for binary in "$@"; do
  symbols=$(nm -C "$binary" 2>/dev/null) || { echo "FAIL: cannot read $binary"; failures=$((failures+1)); continue; }
  found=$(grep -E "$pattern" <<<"$symbols" | sort -u)
  if [ -n "$found" ]; then
    echo "FAIL: $(basename "$binary") holds test code:"
    head -10 <<<"$found"
    failures=$((failures+1))
  fi
done
[ $failures -eq 0 ] && echo "no test helpers in $# binaries ($(echo "$names" | wc -l) helper types checked)"
exit $((failures > 0))
