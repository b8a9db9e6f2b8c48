#!/usr/bin/env bash
# With --pace, qmxsim sends at the line rate: a backup of 12 000 bytes of text at 38400 baud
# cannot take less than the line time of its data (10 bit times a byte), and the file
# still arrives whole.
source "$(dirname "$0")/qmxsim.sh"

mkdir -p tree/SYS tree/PLC tree/QMX
head -c 9000 /dev/urandom | base64 -w 79 > tree/QMX/DATA.H   # 12 000 bytes of text
start_sim paced --root tree --baud 38400 --pace || exit 1
export ZIZEZAZ_COM1="$work/paced"

start=$(date +%s%N)
"$bin" B QMX: N B38400 </dev/null >run.log 2>&1 || { echo "FAIL: backup exit $?"; cat run.log; exit 1; }
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
stop_sims

floor_ms=$(( 12000 * 10 * 1000 / 38400 ))
if [ "$elapsed_ms" -lt "$floor_ms" ]; then
  echo "FAIL: paced backup took ${elapsed_ms} ms, less than the line time ${floor_ms} ms"; exit 1
fi
mkdir out && cd out
"$bin" ../B 'xQMX:\DATA.H' </dev/null >/dev/null 2>&1 || { echo "FAIL: extract"; exit 1; }
# The extract writes text with CR LF line ends.
cmp -s DATA.H <(sed 's/$/\r/' ../tree/QMX/DATA.H) || { echo "FAIL: the paced file differs"; exit 1; }
echo "qmxsim pace: passed (${elapsed_ms} ms, line time ${floor_ms} ms)"
