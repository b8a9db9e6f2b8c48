#!/usr/bin/env bash
# The main job against a simulated control: qmxsim serves the sample tree in
# examples/control, zizezaz backs it up (packed, the full disk), then restores the
# backup into a second, empty qmxsim and the two trees are compared. Build dir as $1.
set -euo pipefail
build=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim_pid=""
stop_sim() { if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid"; wait "$sim_pid" || true; sim_pid=""; fi; }
trap 'stop_sim; rm -rf "$work"' EXIT
cp -r "$examples/control" "$work/control"
cd "$work"

# start_sim ROOT SWITCHES...: a control on the pseudo-terminal $work/qmx, as COM1.
start_sim() {
  local root=$1
  shift
  mkdir -p "$root"
  "$build/sim/qmxsim" --root "$root" --pty "$work/qmx" --baud 38400 "$@" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$work/sim.out" && break; sleep 0.05; done
  export ZIZEZAZ_COM1="$work/qmx"
}
run() { echo; echo "\$ zizezaz $*"; "$build/zizezaz" "$@" </dev/null; echo "(exit code $?)"; }

start_sim control
run DEMO F            # back up the whole control; the rate is searched
stop_sim
echo; echo "--- DEMO.LST"; cat DEMO.LST

start_sim restored --reset-time 1
run DEMO R Y Z2       # restore: system files, the control's reset, then the rest
stop_sim
echo; echo "--- DEMO.ERR"; cat DEMO.ERR

echo; echo "--- comparing the control's tree with the restored one"
if diff -r control restored; then echo "the trees are equal"; else echo "the trees differ"; exit 1; fi
