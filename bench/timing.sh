# Timing helpers for the whole-process comparisons in bench/ (sourced, not run).
#   seconds_of CMD...        runs CMD with stdin from /dev/null and output discarded,
#                            prints its wall-clock time in seconds
#   median NUMBERS...        prints the median
#   paired RUNS SETUP OURS THEIRS
#                            runs SETUP (untimed) before every timed run, then OURS and
#                            THEIRS in turn, the first of each pair alternating, and
#                            prints "ours theirs ratio": the median seconds of each side
#                            and the median of the per-pair ratios theirs/ours (above 1:
#                            ours is faster)

seconds_of() {
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

paired() {
  local runs=$1 setup=$2 ours=$3 theirs=$4
  local -a mine=() other=() ratios=()
  local i a b
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      eval "$setup"; a=$(seconds_of bash -c "$ours")
      eval "$setup"; b=$(seconds_of bash -c "$theirs")
    else
      eval "$setup"; b=$(seconds_of bash -c "$theirs")
      eval "$setup"; a=$(seconds_of bash -c "$ours")
    fi
    mine+=("$a"); other+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", b / a }')")
  done
  echo "$(median "${mine[@]}") $(median "${other[@]}") $(median "${ratios[@]}")"
}
