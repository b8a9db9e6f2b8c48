#!/usr/bin/env bash
# A backup of more than 1 MB from a control whose line damages about one block in a
# hundred, both ways: every stored file equals the control's.
source "$(dirname "$0")/qmxsim.sh"
mkdir -p root/QMX/BIN root/SYS root/PLC
for i in 1 2 3 4; do head -c 300000 /dev/urandom > "root/QMX/BIN/F$i.CYC"; done
seq 1 20000 | sed 's/^/N/;s/$/ G01 X1 Y2/' > root/QMX/TEXT.H
start_sim com1 --root root --baud 38400 --noise 0.01,7 || exit 1
export ZIZEZAZ_COM1=$work/com1
"$bin" SOAK 'QMX:' N </dev/null >out.txt 2>&1; rc=$?
[ $rc -eq 0 ] || fail "soak: exit $rc: $(tail -5 out.txt)"
for path in 'QMX:\TEXT.H' 'QMX:\BIN\F1.CYC' 'QMX:\BIN\F2.CYC' 'QMX:\BIN\F3.CYC' 'QMX:\BIN\F4.CYC'; do
  name=${path##*\\}; host=root/${path/:\\//}; host=${host//\\//}
  rm -f "$name"
  "$bin" SOAK "x$path" </dev/null >/dev/null 2>&1 && cmp -s "$name" <(as_extracted "$host") ||
    fail "soak: $path not stored right"
done
retries=$(tr -d '\r' < SOAK.LST | sed -n 's/^Block retry: //p')
[ "${retries:-0}" -gt 0 ] || fail "soak: the noise caused no block retry"
exit $((failures > 0))
