#!/usr/bin/env bash
# The nightly backup script of the systemd units: one configuration per control, a
# dated generation per run, old generations removed only after a good backup, a failed
# run kept aside with its exit status; two controls backed up at the same time.
source "$(dirname "$0")/qmxsim.sh"
script=$ZZ_SOURCE_DIR/dist/zizezaz-backup-control
export ZIZEZAZ_PROGRAM=$bin ZIZEZAZ_CONFIG_DIR=$work/etc
mkdir -p etc
make_control root

configure() {  # NAME KEEP [extra lines]
  local name=$1 keep=$2; shift 2
  { echo "# control $name"
    echo "CONNECTION=$work/$name"
    echo "ARCHIVE_DIR=\"$work/archives/$name\""
    echo "OPTIONS=QMX: N"
    echo "KEEP=$keep"
    printf '%s\n' "$@"; } > "etc/$name.conf"
}
generations() { (cd "archives/$1" && ls -d */ 2>/dev/null | tr -d / | tr '\n' ' '); }
good() { generations "$1" | tr ' ' '\n' | grep -cE '^[0-9]{8}-[0-9]{6}(\.[0-9]+)?$'; }

start_sim mill --root root --baud 38400 || exit 1
start_sim lathe --root root --baud 38400 || exit 1
lathe_sim=$sim_pid
configure mill 2
configure lathe 3

# Runs both at once; $rc_mill and $rc_lathe, their output in mill$1.out, lathe$1.out.
run_both() {
  bash "$script" mill > mill$1.out 2>&1 & local mill_pid=$!
  bash "$script" lathe > lathe$1.out 2>&1 & local lathe_pid=$!
  wait $mill_pid; rc_mill=$?
  wait $lathe_pid; rc_lathe=$?
}

run_both 1
[ $rc_mill -eq 0 ] && [ $rc_lathe -eq 0 ] || fail "runs at once: exits $rc_mill $rc_lathe: $(tail -3 mill1.out lathe1.out)"
first=$(generations mill)
lathe_before=$(generations lathe)

# Again at once, the lathe failing now (a file the control refuses): exit 4, its run kept
# aside, its good generation kept; the mill goes on as before.
kill -TERM $lathe_sim; wait $lathe_sim 2>/dev/null
start_sim lathe --root root --baud 38400 --error-for 'QMX:\A.H=32' || exit 1
run_both 2
[ $rc_mill -eq 0 ] || fail "mill beside a failing lathe: exit $rc_mill: $(tail -3 mill2.out)"
[ $rc_lathe -eq 4 ] || fail "failing lathe: exit $rc_lathe: $(tail -3 lathe2.out)"
[ "$(good lathe)" -eq 1 ] || fail "lathe generations after the failure: $(generations lathe)"
[[ " $(generations lathe) " == *" ${lathe_before% } "* ]] &&
  [ "$(generations lathe | tr ' ' '\n' | grep -c '\.failed$')" -eq 1 ] ||
  fail "the good generation $lathe_before and the failed run not both kept: $(generations lathe)"
grep -q "FAILED (exit 4)" lathe2.out || fail "the failure is not said: $(cat lathe2.out)"

# A third good mill run: two generations kept, the oldest gone.
bash "$script" mill > mill3.out 2>&1 || fail "mill run 3: exit $?: $(tail -3 mill3.out)"
[ "$(good mill)" -eq 2 ] || fail "mill keeps $(generations mill)"
[[ " $(generations mill) " == *" ${first% } "* ]] && fail "the oldest generation $first was kept"
newest=$(generations mill | awk '{print $NF}')
grep -q "removing the old generation" mill3.out || fail "no removal said: $(cat mill3.out)"
(cd "archives/mill/$newest" && [ -f BACKUP.BCK ] && grep -qa $'QMX:\\\\A.H\t\t' BACKUP.LST &&
  "$bin" BACKUP 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(as_extracted "$work/root/QMX/A.H")) ||
  fail "the newest mill generation is no good backup: $(ls "archives/mill/$newest")"

# A control that does not answer at all: fatal, kept aside.
stop_sims
bash "$script" mill > mill4.out 2>&1
rc=$?
[ $rc -eq 2 ] || fail "dead line: exit $rc: $(tail -3 mill4.out)"
[ "$(good mill)" -eq 2 ] || fail "mill generations after a dead line: $(generations mill)"

# Bad configurations are refused before anything runs.
configure bad1 0
printf 'CONNECTION=/dev/null\nARCHIVE_DIR=%s\nPASSWORD=x\n' "$work/archives/bad2" > etc/bad2.conf
printf 'ARCHIVE_DIR=%s\n' "$work/archives/bad3" > etc/bad3.conf
for name in bad1 bad2 bad3 missing ../etc/mill; do
  bash "$script" "$name" > bad.out 2>&1
  rc=$?
  [ $rc -eq 1 ] || fail "configuration $name: exit $rc: $(cat bad.out)"
done
[ -e archives/bad2 ] || [ -e archives/bad3 ] && fail "a bad configuration made its directory"

exit $((failures > 0))
