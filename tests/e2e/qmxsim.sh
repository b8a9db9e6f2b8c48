# Shared by the e2e tests that run zizezaz against qmxsim (sourced, not a test itself):
# the set-up of test_run.sh, and qmxsim instances that end with the test.
#   start_sim NAME ARGS...  qmxsim on the pty $work/NAME with the switches ARGS, its log
#                           in $work/NAME.log; waits for its ready line. $sim_pid is
#                           the last one started.
#   serve NAME ROOT [ARGS...]  start_sim serving ROOT at 115200 baud, COM1 pointed at it.
#   stop_sims               stops every qmxsim started.
#   make_control DIR        a small control tree: text, binary, .CYC, empty, subdirectory.
source "$(dirname "${BASH_SOURCE[0]}")/test_run.sh"
sim=${QMXSIM:-${ZZ_BUILD_DIR:?build dir}/sim/qmxsim}
sim_pids=()
sim_pid=""
at_exit() { stop_sims; rm -rf "$work"; }

start_sim() {
  local name=$1; shift
  rm -f "$work/$name.ready"
  "$sim" --pty "$work/$name" --log "$work/$name.log" "$@" > "$work/$name.ready" 2>"$work/$name.err" &
  sim_pid=$!
  sim_pids+=($sim_pid)
  for _ in $(seq 1 400); do
    grep -q '^ready' "$work/$name.ready" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "qmxsim $name did not get ready: $(cat "$work/$name.err")"
  return 1
}

serve() {
  local name=$1 root=$2
  shift 2
  mkdir -p "$root"
  start_sim "$name" --root "$root" --baud 115200 "$@" || exit 1
  export ZIZEZAZ_COM1="$work/$name"
}

stop_sims() {
  local pid
  for pid in "${sim_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${sim_pids[@]}"; do wait "$pid" 2>/dev/null; done
  sim_pids=()
  sim_pid=""
}

make_control() {
  local root=$1
  mkdir -p "$root/QMX/PROG/DEEP" "$root/SYS" "$root/PLC"
  printf 'G0 X10\nM30\n' > "$root/QMX/A.H"
  printf '' > "$root/QMX/EMPTY.H"
  # Fixed bytes, not fresh random ones: the XOR check cannot see a dropped NUL, so a fault
  # test that drops a byte must know which byte it drops.
  perl -e 'srand(7); print map { chr(int(rand(256))) } 1..3000' > "$root/QMX/P.CYC"
  seq 1 400 | sed 's/^/N/' > "$root/QMX/PROG/LONG.H"
  printf 'deep\n' > "$root/QMX/PROG/DEEP/D.H"
  printf 'NCPATH\n' > "$root/SYS/NCPATH.SYS"
  printf 'other\n' > "$root/SYS/OTHER.SYS"
  printf 'PLC main\n' > "$root/PLC/PLCMAIN.SRC"
}

# The file as extract writes it: the files the control keeps as they are byte for byte,
# the others in text mode, every LF preceded by a CR.
as_extracted() {
  case ${1##*/} in
    LB_ACT.LOG | LB_OLD.LOG | KERNEL.DMP | *.CYC*) cat "$1" ;;
    *) sed -z 's/\n/\r\n/g' "$1" ;;
  esac
}

# For fault tests on the tree of `make_control root`:
# Backs up QMX: (plain) from a control with the fault switches given; $rc, out.txt, B.LST.
backup_with() {
  stop_sims
  rm -f B.BCK B.LST
  start_sim com1 --root root --baud 38400 "$@" || return
  "$bin" B 'QMX:' N </dev/null >out.txt 2>&1
  rc=$?
}

# The files of the list's [BACKUPLIST] that extract equal to the control's, as a list.
stored_files() {
  local path name host
  for path in $(grep -a $'\t\t' B.LST | cut -f1); do
    name=${path##*\\}; host=root/${path/:\\//}; host=${host//\\//}
    rm -f "$name"
    "$bin" B "x$path" </dev/null >/dev/null 2>&1 && cmp -s "$name" <(as_extracted "$host") &&
      printf '%s ' "$path"
  done
}
all='QMX:\A.H QMX:\EMPTY.H QMX:\P.CYC QMX:\PROG\LONG.H QMX:\PROG\DEEP\D.H '

# The files the PC sent to the control, from a qmxsim log, in order, with RESET for each
# reset command between them.
sent_order() {
  awk '/ PC +C_FL /{ match($0, /"[^"]*"$/); printf "%s ", substr($0, RSTART + 1, RLENGTH - 2) }
       / PC +C_CC 6 bytes +00 01$/{ printf "RESET " }' "$1"
}
