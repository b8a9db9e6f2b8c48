# qmxsim beside zizezaz on a pseudo-terminal, for the end-to-end tests (sourced; needs
# $work and ZZ_BUILD_DIR). Both run at 115200 baud, so no rate search is needed.
sim=${ZZ_QMXSIM:-${ZZ_BUILD_DIR:?build dir}/sim/qmxsim}
sim_pid=""

# start_sim NAME ROOT [qmxsim switches...]: serves ROOT on the pty $work/NAME.pty with
# its log in $work/NAME.log, and points COM1 at it.
start_sim() {
  local name=$1 root=$2
  shift 2
  mkdir -p "$root"
  "$sim" --root "$root" --pty "$work/$name.pty" --baud 115200 --log "$work/$name.log" "$@" \
    >"$work/$name.out" 2>&1 &
  sim_pid=$!
  local i
  for i in $(seq 400); do
    grep -q '^ready' "$work/$name.out" 2>/dev/null && break
    sleep 0.05
  done
  grep -q '^ready' "$work/$name.out" || { echo "qmxsim did not start: $(cat "$work/$name.out")"; exit 1; }
  export ZIZEZAZ_COM1="$work/$name.pty"
}

stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=""
}

# The files the PC sent to the control, from a qmxsim log, in order, with RESET for each
# reset command between them.
sent_order() {
  awk '/ PC +C_FL /{ match($0, /"[^"]*"$/); printf "%s ", substr($0, RSTART + 1, RLENGTH - 2) }
       / PC +C_CC 6 bytes +00 01$/{ printf "RESET " }' "$1"
}
