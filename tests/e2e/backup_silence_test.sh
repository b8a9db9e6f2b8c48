#!/usr/bin/env bash
# A control that falls silent in the middle of a file: the PC waits for the answer no
# longer than its answer time-out, logs in again twice in vain and stops fatally, with
# the files stored before in a readable archive.
source "$(dirname "$0")/qmxsim.sh"
make_control root
export ZIZEZAZ_COM1=$work/com1
export ZIZEZAZ_ANSWER_TIMEOUT=1

# The 28th telegram, the acknowledgement of P.CYC's last block, is not answered.
backup_with --silent-after 27
[ $rc -eq 2 ] || fail "silence: exit $rc, want 2"
[ "$(stored_files)" = 'QMX:\A.H QMX:\EMPTY.H ' ] || fail "silence: stored $(stored_files)"
grep -q 'Fehler: QMX antwortet nicht' out.txt || fail "silence: message $(tail -4 out.txt)"
# The error follows the name of the file it stopped, as every file's error does.
[ "$(tr -d '\r' < B.LST | grep -B1 -x '; Fehler: QMX antwortet nicht')" = "; Datei : QMX:\P.CYC
; Fehler: QMX antwortet nicht" ] || fail "silence: list $(cat B.LST)"
"$bin" B G </dev/null >/dev/null 2>&1 || fail "silence: archive cannot be read back"
[ "$(grep -ac $'\t\t' B.LST)" = 2 ] || fail "silence: rebuilt list $(cat B.LST)"

# Silent from the first file on (the 22nd telegram fetches QMX:\A.H), over the archive
# just made: the stop stored nothing, so the old archive stays as it was.
cp B.BCK old.BCK
stop_sims
start_sim com1 --root root --baud 38400 --silent-after 21 || exit 1
printf J | "$bin" B 'QMX:' N >out.txt 2>&1
rc=$?
[ $rc -eq 2 ] || fail "silent at the first file: exit $rc, want 2"
cmp -s B.BCK old.BCK || fail "silent at the first file: the old archive is gone"
[ "$(ls B.BCK*)" = B.BCK ] || fail "silent at the first file: left beside it: $(ls B.BCK*)"

exit $((failures > 0))
