#!/usr/bin/env bash
# Runs zizezaz on the sample data in a scratch directory: build dir as $1.
set -euo pipefail
build=$1
"$build/zizezaz" || true
