# The set-up the console's terminal tests share (sourced, not a test itself): $driver (the
# console window driver), a scratch directory $work, tmux servers of their own that go
# at exit, `fail`, which counts into $failures, and helpers that read and drive the pane.
set -u
driver=${ZZ_BUILD_DIR:?build directory}/tests/e2e/console_window_driver
[ -x "$driver" ] || { echo "FAIL: $driver not built"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is needed"; exit 1; }
work=$(mktemp -d)
sockets=()
socket=""
cleanup() {
  for s in "${sockets[@]}"; do tmux -S "$s" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures+1)); }
pane() { tmux -S "$socket" capture-pane -p -t t "$@"; }
row() { pane | sed -n "${1}p" | sed 's/ *$//'; }
wait_for() {  # text: up to 10 s for it to appear in the pane
  for _ in $(seq 100); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done
  fail "waited in vain for '$1'"; pane | cat -n; return 1
}
expect_row() {  # row, text
  local got; got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1: '$got', want '$2'"
}
session() {  # columns, rows, command: on a tmux server of its own
  socket="$work/tmux-${#sockets[@]}"
  sockets+=("$socket")
  tmux -S "$socket" -f /dev/null new-session -d -s t -x "$1" -y "$2" "$3"
}
