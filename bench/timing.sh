# Timing helpers for the whole-process comparisons in bench/ (sourced, not run).
#   seconds_of CMD...        runs CMD with stdin from /dev/null and output discarded,
#                            prints its wall-clock time in seconds
#   median NUMBERS...        prints the median
#   paired RUNS SETUP OURS THEIRS
#                            runs SETUP (untimed) before every timed run, then OURS and
#                            THEIRS in turn, the first of each pair alternating, and
#                            prints "ours theirs ratio low high": the median seconds of
#                            each side, the median of the per-pair ratios theirs/ours
#                            (above 1: ours is faster), and the lowest and highest of
#                            those ratios, the spread
#   ratio_text RATIO LOW HIGH
#                            prints "RATIO (LOW-HIGH)"
# Both sides of a pair run on the same CPU: BENCH_CPU names it; unset, the least busy
# one this shell may use is taken (sampled once, when this file is sourced), so that
# neither side is moved between cores or shares its core with another busy process more
# than the other. BENCH_CPU=none runs unpinned.

# The allowed CPU with the most idle time over a short sample of /proc/stat.
quiet_cpu() {
  local allowed
  allowed=$(taskset -cp $$ | sed 's/.*: //')
  local -a cpus=()
  local part lo hi c
  for part in ${allowed//,/ }; do
    lo=${part%-*}; hi=${part#*-}
    for ((c = lo; c <= hi; c++)); do cpus+=("$c"); done
  done
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  after=$(grep '^cpu[0-9]' /proc/stat)
  local list=" ${cpus[*]} "
  paste <(echo "$before") <(echo "$after") | awk -v list="$list" '
    { c = substr($1, 4); if (index(list, " " c " ") == 0) next
      n = NF / 2; idle = ($(n + 5) + $(n + 6)) - ($5 + $6)
      if (best == "" || idle > bestIdle) { best = c; bestIdle = idle } }
    END { print best }'
}

if [ -z "${BENCH_CPU:-}" ]; then BENCH_CPU=$(quiet_cpu); fi
if [ "$BENCH_CPU" = none ]; then bench_pin=(); else bench_pin=(taskset -c "$BENCH_CPU"); fi

seconds_of() {
  local start=$EPOCHREALTIME
  "${bench_pin[@]}" "$@" </dev/null >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; exit 1; }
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
  local spread
  spread=$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n '1p;$p' | tr '\n' ' ')
  echo "$(median "${mine[@]}") $(median "${other[@]}") $(median "${ratios[@]}") $spread"
}

ratio_text() {
  awk -v r="$1" -v lo="$2" -v hi="$3" 'BEGIN { printf "%.2f (%.2f-%.2f)", r, lo, hi }'
}
