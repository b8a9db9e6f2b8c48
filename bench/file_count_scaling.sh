#!/usr/bin/env bash
# The add run over many small files: N files of 200 bytes in one directory, added by one
# list line per file, by one wildcard line, and added again by the same list lines into
# the archive they made. Each run is a whole process; the time is the median of RUNS.
#   bench/file_count_scaling.sh [BUILD_DIR]   (COUNTS, default "1000 5000 20000"; RUNS, default 5)
# Targets: the time per file at the largest N within 1.5 times that at the smallest,
# and 20 000 files by list lines in under 2 s.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
build=$(cd "${1:-$here/../build}" && pwd)
zz=$build/zizezaz
runs=${RUNS:-5}
counts=${COUNTS:-"1000 5000 20000"}
[ -x "$zz" ] || { echo "no $zz; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A perFile
printf '%-10s %-12s %10s %14s\n' N run "median s" "us per file"
for n in $counts; do
  rm -rf files && mkdir files
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++) {
      f = sprintf("files/p%06d.nc", i)
      s = sprintf("%%\nO%d\n", i)
      while (length(s) < 190) s = s sprintf("N%d G01 X%d Y%d\n", length(s), i % 97, length(s))
      printf "%s", substr(s, 1, 199) "\n" > f; close(f)
      printf "files/p%06d.nc QMX:\\NC\\P%06d.NC\n", i, i > "lines.lst"
    }
  }'
  echo 'files/*.nc QMX:\NC\' > wild.lst
  for run in lines wildcard re-add; do
    case $run in
      lines) setup='rm -f L.BCK L.LST L.ERR'; cmd="'$zz' L aLINES.LST" ;;
      wildcard) setup='rm -f W.BCK W.LST W.ERR'; cmd="'$zz' W aWILD.LST" ;;
      re-add) setup='cp L.BCK R.BCK; cp L.LST R.LST; rm -f R.ERR'; cmd="'$zz' R aLINES.LST" ;;
    esac
    times=()
    for ((i = 0; i < runs; i++)); do
      eval "$setup"
      times+=("$(seconds_of bash -c "$cmd")")
    done
    t=$(median "${times[@]}")
    perFile[$run,$n]=$(awk -v t="$t" -v n="$n" 'BEGIN { printf "%.1f", t / n * 1e6 }')
    printf '%-10s %-12s %10s %14s\n' "$n" "$run" "$t" "${perFile[$run,$n]}"
  done
  rm -f lines.lst
done
first=${counts%% *}
last=${counts##* }
for run in lines wildcard re-add; do
  printf 'growth of the time per file, %s, N=%s against N=%s: %s (target 1.5 and below)\n' \
    "$run" "$last" "$first" \
    "$(awk -v a="${perFile[$run,$first]}" -v b="${perFile[$run,$last]}" 'BEGIN { printf "%.2f", b / a }')"
done
