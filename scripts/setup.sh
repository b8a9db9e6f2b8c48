#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need (Debian 12).
set -euo pipefail
# The programs need the first line; the tests and benchmarks the rest (python3 drives
# some tests, lintian, dpkg-dev and groff check the package and its manual pages, lrzsz
# is the line benchmark's ZMODEM beside the protocol).
packages=(build-essential cmake ninja-build libgensio-dev
          clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          ser2net socat tmux ncompress lrzsz python3 lintian dpkg-dev fakeroot groff-base man-db systemd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: these Debian packages are missing: ${missing[*]}" >&2
      echo "setup: installing them needs root, and sudo is not installed. As root, run:" >&2
      echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
