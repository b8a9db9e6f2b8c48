#!/usr/bin/env bash
# Control names that are awkward on the PC side: blanks (in a file and a directory name),
# names that differ only in case, characters a shell or a list reader might take as
# special, a path of the longest length. Backed up, every one is listed on a line of its
# own, extracts to its own bytes and nothing else, restores to an empty control as it
# was (of two names that differ only in case the control keeps one), and a scan lists it so that a scan-list backup takes it again.
source "$(dirname "$0")/qmxsim.sh"
run() { "$bin" "$@" </dev/null >>"$work/run.log" 2>&1; }

long=QMX/$(printf 'L%.0s' $(seq 1 70)).H   # "QMX:\" and 74 characters: the longest path
mkdir -p tree/SYS tree/PLC 'tree/QMX/SUB DIR'
printf 'upper\n' > tree/QMX/A.H
printf 'lower\n' > tree/QMX/a.h
printf 'blank\n' > 'tree/QMX/B C.H'
printf 'in a blank directory\n' > 'tree/QMX/SUB DIR/D.H'
printf 'star\n' > 'tree/QMX/*.H'
printf 'section\n' > 'tree/QMX/[MEDIUM]'
printf 'quotes\n' > 'tree/QMX/<>|".H'
printf 'semicolons\n' > 'tree/QMX/;A;B.H'   # the list's comment character
printf 'long\n' > "tree/$long"

# The control's files as "path<TAB>file on the host", for the checks below.
control_files() {
  (cd tree && find QMX -type f | sort) | while IFS= read -r host; do
    local path=${host/\//:\\}
    printf '%s\t%s\n' "${path//\//\\}" "tree/$host"
  done
}

serve source tree
run B QMX: N || fail "backup: exit $?"
listed=$(tr -d '\r' < B.LST | grep -a $'\t\t' | cut -f1 | sort)
[ "$listed" = "$(control_files | cut -f1 | sort)" ] || fail "listed paths: $listed"

mkdir out
while IFS=$'\t' read -r path host; do
  [ "$path" = 'QMX:\a.h' ] && continue  # the command line is upper case: A.H is asked for
  name=${path##*\\}
  rm -f out/*
  (cd out && "$bin" ../B "x$path" </dev/null >/dev/null 2>&1) || { fail "extract $path: exit $?"; continue; }
  [ "$(ls out)" = "$name" ] || fail "extract $path wrote: $(ls out)"
  cmp -s "out/$name" <(as_extracted "$host") || fail "extract $path: other bytes"
done < <(control_files)

run SCAN 'QMX:' S || fail "scan: exit $?"
run SEL ESCAN N || fail "scan-list backup: exit $?"
rm -f out/*
(cd out && "$bin" ../SEL 'xQMX:\SUB DIR\D.H' </dev/null >/dev/null 2>&1) || fail "extract from the scan-list backup"
cmp -s 'out/D.H' <(as_extracted 'tree/QMX/SUB DIR/D.H') || fail "scan-list backup: other bytes"
[ "$(tr -d '\r' < SEL.LST | grep -a $'\t\t' | sort)" = "$(tr -d '\r' < B.LST | grep -a $'\t\t' | sort)" ] ||
  fail "scan-list backup list: $(tr -d '\r' < SEL.LST | grep -a $'\t\t')"
stop_sims
serve target got --reset-time 1
run B R B115200 Y Z1 || fail "restore: exit $?"
# The control takes names without regard to case: of A.H and a.h the one sent last stays.
printf 'lower\n' > want.h
cmp -s got/QMX/A.H want.h || fail "restored A.H: $(cat got/QMX/A.H)"
diff -r -x A.H -x a.h tree/QMX got/QMX >/dev/null ||
  fail "restored tree differs: $(diff -r -x A.H -x a.h tree/QMX got/QMX | head -3)"

exit $((failures > 0))
