#!/usr/bin/env bash
# A floppy backup (drive A: a small medium) restored into an empty qmxsim with the
# medium prompts answered on stdin, once without changing the floppy. The system file is
# the first entry and runs onto the second floppy, so the list changes medium right
# after it; every file still comes back, and the list gives the whole backup's size.
source "$(dirname "$0")/qmxsim.sh"
source "$(dirname "$0")/media_swap.sh"

mkdir -p drive media tree/SYS tree/PLC tree/QMX/PROG
export ZIZEZAZ_DRIVE_A="$work/drive,freesize=4000"
head -c 3300 /dev/urandom | base64 -w 76 > tree/SYS/NCDATA.SYS   # about 4.5 kB
printf 'plc\n' > tree/PLC/X.H
head -c 2200 /dev/urandom | base64 -w 60 > tree/QMX/PROG/BIG.H
printf 'G0\nM30\n' > tree/QMX/PROG/A.H
head -c 1500 /dev/urandom > tree/QMX/T.CYC

serve source tree
with_media "$bin" 'A:\B' F N B115200
stop_sims
[ "$rc" -eq 0 ] || fail "backup exit $rc"
last=$current
[ "$last" -ge 3 ] || fail "backup used only $last media"
grep -q $'^SYS:\\\\NCDATA.SYS\t\t' drive/B.LST || fail "list lacks the system file"
# The system file ends the first medium's section.
awk '/^\[MEDIUM\]/{m++} /NCDATA/{print m}' drive/B.LST | grep -qx 1 || fail "system file not on the first medium"
# The target size is what the whole backup stored, on every medium, so that a
# restore's percentage reaches 100 at its end.
stored=$(find tree -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
target=$(awk '/^\[TARGETSIZE\]/{getline; print $1+0}' drive/B.LST)
[ "$target" = "$stored" ] || fail "[TARGETSIZE] $target, want the $stored bytes stored"

serve target got --reset-time 1
wrong_once=1 with_media "$bin" 'A:\B' R B115200 Y Z1
stop_sims
[ "$rc" -eq 0 ] || fail "restore exit $rc"
# The last floppy is in the drive and stays there at the first prompt, so 1 is asked
# for again; the system file runs onto 2, the reset follows, and the other files are
# asked for in list order.
[[ "$prompts" == "1 1 2 "* ]] || fail "restore asked for media '$prompts'"
diff -r tree got >/dev/null || fail "restored tree differs: $(diff -r tree got | head -5)"
order=$(sent_order "$work/target.log")
[[ "$order" == 'SYS:\NCDATA.SYS RESET '* ]] || fail "order on the control: $order"
grep -q $'^QMX:\\\\T.CYC\r$' drive/B.ERR || grep -q $'^QMX:\\\\T.CYC\r$' media/*/B.ERR 2>/dev/null \
  || fail "the .ERR does not name every file"

# A restore stopped at its first medium prompt (no floppy comes) names the stop, not a
# port that was never opened.
serve target2 got2 --reset-time 1
"$bin" 'A:\B' R B115200 Y Z1 </dev/null >stopped.txt 2>&1
stop_sims
grep -q 'einlegen' stopped.txt || fail "stopped restore: no medium prompt: $(tail -4 stopped.txt)"
grep -q 'Fehler: Übertragung abgebrochen' stopped.txt ||
  fail "stopped restore: stop not named: $(tail -6 stopped.txt)"
grep -q 'noch nicht ge' stopped.txt && fail "stopped restore: reports a port not opened"

if [ $failures -eq 0 ]; then echo "floppy restore: all passed"; fi
exit $((failures > 0))
