#!/usr/bin/env bash
# The exit status: 0 for every run that ended normally by default, and with
# ZIZEZAZ_EXIT_STATUS=strict 4 after reported errors, 5 after an abort or a refusal.
source "$(dirname "$0")/qmxsim.sh"
make_control root

# Expects exit `classic` by default and `strict` with the strict status, for one run of
# zizezaz with the given arguments and keys on stdin; each run starts from `setup`.
expect_status() {
  local what=$1 classic=$2 strict=$3 keys=$4; shift 4
  local style want rc
  for style in classic strict; do
    setup
    if [ "$style" = strict ]; then want=$strict; else want=$classic; fi
    printf "$keys" | ZIZEZAZ_EXIT_STATUS=$style "$bin" "$@" >out.txt 2>&1
    rc=$?
    [ "$rc" -eq "$want" ] || fail "$what ($style): exit $rc, not $want: $(tail -2 out.txt)"
  done
}

serve com1 root
setup() { rm -f B.BCK B.LST; }
expect_status "clean backup" 0 0 '' B 'QMX:' N
expect_status "aborted by Escape" 0 5 '\033' B 'QMX:' N
setup() { [ -f B.BCK ] || "$bin" B 'QMX:' N </dev/null >/dev/null 2>&1; }
expect_status "overwrite refused" 0 5 'n' B 'QMX:' N
expect_status "overwrite agreed" 0 0 'j' B 'QMX:' N

stop_sims
serve com1 root --error-for 'QMX:\A.H=32'
setup() { rm -f B.BCK B.LST; }
expect_status "an error for a file" 0 4 '' B 'QMX:' N

# Codes other than 0 stay: a usage error, a fatal stop.
expect_status "usage error" 1 1 '' B Q9
expect_status "missing archive" 2 2 '' NONE R Y

exit $((failures > 0))
