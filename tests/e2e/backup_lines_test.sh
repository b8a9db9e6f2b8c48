#!/usr/bin/env bash
# Backups over the other kinds of line: RFC 2217 through a real ser2net, raw TCP, two
# controls on two ports at once; a port already in use is refused naming the device.
# Over RFC 2217 and raw TCP the backup is also restored into an empty control, where the
# PC paces its own sending by the character time.
source "$(dirname "$0")/qmxsim.sh"
ser2net_pid=
trap '[ -n "$ser2net_pid" ] && kill $ser2net_pid 2>/dev/null; at_exit' EXIT
make_control root
files='QMX:\A.H QMX:\EMPTY.H QMX:\P.CYC QMX:\PROG\LONG.H QMX:\PROG\DEEP\D.H'

# Backs up QMX: into $1 with the rest as options; checks exit code and every file.
backup_ok() {
  local archive=$1 path name host; shift
  "$bin" "$archive" 'QMX:' "$@" </dev/null >"$archive.out" 2>&1 || {
    fail "$archive: exit $?: $(tail -3 "$archive.out")"; return; }
  mkdir -p "x$archive"
  for path in $files; do
    name=${path##*\\}; host=root/${path/:\\//}; host=${host//\\//}
    (cd "x$archive" && "$bin" "../$archive" "x$path" </dev/null >/dev/null 2>&1) &&
      cmp -s "x$archive/$name" <(as_extracted "$host") || fail "$archive: $path not stored right"
  done
}

# Restores $1 (QMX: only) over the line named by ZIZEZAZ_COM1 into the empty control
# whose tree is $2; the tree must come back byte for byte.
restore_ok() {
  local archive=$1 tree=$2; shift 2
  "$bin" "$archive" R Y Z1 "$@" </dev/null >"$archive.restore.out" 2>&1 || {
    fail "$archive: restore exit $?: $(tail -3 "$archive.restore.out")"; return; }
  diff -r root/QMX "$tree/QMX" >/dev/null ||
    fail "$archive: restored tree differs: $(diff -r root/QMX "$tree/QMX" | head -3)"
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# RFC 2217 through ser2net, which serves qmxsim's pty; the rate search reaches qmxsim.
start_sim pty --root root --baud 19200 || exit 1
# Whether process $1 has a socket listening on port $2 of the loopback.
listens() {
  local inode
  for inode in $(awk -v p="$(printf ':%04X' "$2")" '$2 ~ p"$" && $4 == "0A" {print $10}' /proc/net/tcp); do
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\\[$inode\\]" && return 0
  done
  return 1
}
# ser2net serving the pty $1 on a free port, $port. Another process may take the port
# between the pick and ser2net's bind, so a ser2net that does not listen is tried again
# on another.
start_ser2net() {
  local attempt
  for attempt in 1 2 3; do
    port=$(free_port)
    cat > ser2net.yaml <<END
connection: &qmx
  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,$port
  connector: serialdev(nouucplock),$1,9600n81,local
  options:
    chardelay: false
END
    ser2net -n -u -c ser2net.yaml -P ser2net.pid >ser2net.log 2>&1 &
    ser2net_pid=$!
    for _ in $(seq 1 100); do
      listens "$ser2net_pid" "$port" && return 0
      sleep 0.05
    done
    stop_ser2net
  done
  fail "ser2net does not listen: $(cat ser2net.log)"
  exit 1
}
# A ser2net that does not end on SIGTERM within two seconds is killed.
stop_ser2net() {
  kill $ser2net_pid 2>/dev/null
  for _ in $(seq 1 40); do kill -0 $ser2net_pid 2>/dev/null || break; sleep 0.05; done
  kill -9 $ser2net_pid 2>/dev/null
  wait $ser2net_pid 2>/dev/null
  ser2net_pid=
}
start_ser2net "$work/pty"
ZIZEZAZ_COM1=rfc2217://127.0.0.1:$port backup_ok RFC
grep -q '19200 Baud' RFC.out || fail "rfc2217: rate not found: $(grep Verbindung RFC.out)"
stop_ser2net
stop_sims
mkdir -p tree-rfc
start_sim empty-rfc --root tree-rfc --baud 19200 --pace || exit 1
start_ser2net "$work/empty-rfc"
ZIZEZAZ_COM1=rfc2217://127.0.0.1:$port restore_ok RFC tree-rfc B19200
stop_ser2net
stop_sims

# Raw TCP: qmxsim listens itself; the line cannot tell the rate, a fixed one is used.
rm -f tcp.ready
"$sim" --root root --listen 127.0.0.1:0 > tcp.ready 2>tcp.err &
sim_pids+=($!)
for _ in $(seq 1 100); do grep -q '^ready' tcp.ready && break; sleep 0.05; done
address=$(sed -n 's/^ready tcp //p' tcp.ready)
ZIZEZAZ_COM1=tcp://$address backup_ok TCP B9600
stop_sims
rm -f tcp.ready
mkdir -p empty-tcp
"$sim" --root empty-tcp --listen 127.0.0.1:0 --baud 115200 --pace > tcp.ready 2>tcp.err &
sim_pids+=($!)
for _ in $(seq 1 100); do grep -q '^ready' tcp.ready && break; sleep 0.05; done
address=$(sed -n 's/^ready tcp //p' tcp.ready)
ZIZEZAZ_COM1=tcp://$address restore_ok TCP empty-tcp B115200
stop_sims

# Two controls on COM1 and COM2 at the same time, each backup complete.
start_sim com1 --root root --baud 38400 --pace || exit 1
start_sim com2 --root root --baud 38400 || exit 1
export ZIZEZAZ_COM1=$work/com1 ZIZEZAZ_COM2=$work/com2
( backup_ok ONE; exit $((failures > 0)) ) & one=$!
# Until the first run has opened COM1; its rate search alone holds the port for longer.
for _ in $(seq 1 400); do grep -q 'the PC opened' "$work/com1.log" 2>/dev/null && break; sleep 0.05; done
# COM1 is held by the first run: a second one is refused and names the device.
"$bin" THIRD 'QMX:' </dev/null >THIRD.out 2>&1; rc=$?
[ $rc -eq 2 ] || fail "port in use: exit $rc, want 2"
grep -q "Schnittstelle kann nicht ge.ffnet werden (COM1: .*$work/com1" THIRD.out ||
  fail "port in use: message $(grep Fehler THIRD.out)"
[ -e THIRD.BCK ] && fail "port in use: an archive was made"
backup_ok TWO PCOM2
wait $one || fail "the first of two backups at once failed"

exit $((failures > 0))
