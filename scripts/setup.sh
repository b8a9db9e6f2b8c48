#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need (Debian 12).
set -euo pipefail
packages=(build-essential cmake ninja-build clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libgensio-dev
          ser2net socat tmux ncompress)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
