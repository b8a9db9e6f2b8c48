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
configure mill 2
configure lathe 3

# Both at once, then the mill twice more: three good runs, two generations kept.
bash "$script" mill > mill1.out 2>&1 & mill_pid=$!
bash "$script" lathe > lathe1.out 2>&1 & lathe_pid=$!
wait $mill_pid; rc_mill=$?
wait $lathe_pid; rc_lathe=$?
[ $rc_mill -eq 0 ] && [ $rc_lathe -eq 0 ] || fail "runs at once: exits $rc_mill $rc_lathe: $(tail -3 mill1.out lathe1.out)"
first=$(generations mill)
for run in 2 3; do
  bash "$script" mill > mill$run.out 2>&1 || fail "mill run $run: exit $?: $(tail -3 mill$run.out)"
done
[ "$(good mill)" -eq 2 ] || fail "mill keeps $(generations mill)"
[[ " $(generations mill) " == *" ${first% } "* ]] && fail "the oldest generation $first was kept"
newest=$(generations mill | awk '{print $NF}')
grep -q "removing the old generation" mill3.out || fail "no removal said: $(cat mill3.out)"
(cd "archives/mill/$newest" && [ -f BACKUP.BCK ] && grep -qa $'QMX:\\\\A.H\t\t' BACKUP.LST &&
  "$bin" BACKUP 'xQMX:\A.H' </dev/null >/dev/null 2>&1 && cmp -s A.H <(as_extracted "$work/root/QMX/A.H")) ||
  fail "the newest mill generation is no good backup: $(ls "archives/mill/$newest")"

# The lathe fails (a file the control refuses): exit 4, kept aside, nothing removed.
stop_sims
start_sim lathe --root root --baud 38400 --error-for 'QMX:\A.H=32' || exit 1
before=$(generations lathe)
bash "$script" lathe > lathe2.out 2>&1
rc=$?
[ $rc -eq 4 ] || fail "failing lathe: exit $rc: $(tail -3 lathe2.out)"
[ "$(good lathe)" -eq 1 ] || fail "lathe generations after the failure: $(generations lathe)"
[[ "$(generations lathe)" == "$before"*.failed" " ]] || fail "no failed run kept: $(generations lathe)"
grep -q "FAILED (exit 4)" lathe2.out || fail "the failure is not said: $(cat lathe2.out)"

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
