# Media for the end-to-end tests (sourced; needs $work): the drive $work/drive holds one
# medium, the others wait in $work/media/<n>.
current=1

insert() {  # puts medium $1 into the drive, keeping the one taken out
  mkdir -p "$work/media/$current" "$work/media/$1"
  find "$work/drive" -mindepth 1 -maxdepth 1 -exec mv {} "$work/media/$current/" \;
  find "$work/media/$1" -mindepth 1 -maxdepth 1 -exec mv {} "$work/drive/" \;
  current=$1
}

# Runs a command whose medium prompts are answered by swapping media, then 'w'.
# Leaves the media asked for in $prompts and the exit code in $rc.
#   wrong_once: the first prompt of the run is answered without changing the medium;
#   careless:   the first prompt for each medium is answered without changing it;
#   abort_at:   a prompt for that medium is answered with 'a' (recorded as "N(a)").
# A medium asked for again right after it was put in is beyond any script: the run is
# failed at once and answered with 'a' (recorded as "N(!)"), instead of going round.
careless=""; abort_at=""
with_media() {
  coproc RUN { "$@" 2>&1; }
  local pid=$RUN_PID in=${RUN[0]} out=${RUN[1]} text="" chunk wrong=${wrong_once:-} m
  local inserted=""
  prompts=""
  while IFS= read -r -d ':' chunk <&"$in"; do
    text+="$chunk:"
    if [[ "$text" =~ Datentr.ger\ \#([0-9]+)\ einlegen\.\ \(W\)eiter,\ \(A\)bbrechen:$ ]]; then
      m=${BASH_REMATCH[1]}
      if [ "$m" = "$inserted" ]; then
        fail "medium $m asked for again right after it was put in (asked so far: $prompts)"
        prompts+="$m(!) "
        printf 'a' >&"$out"
        text=""
        continue
      fi
      inserted=""
      if [ "$m" = "$abort_at" ]; then
        prompts+="$m(a) "
        printf 'a' >&"$out"
      else
        if [ -n "$wrong" ]; then
          wrong=""
        elif [ -n "$careless" ] && [[ " $prompts " != *" $m "* ]]; then
          :
        else
          insert "$m"
          inserted=$m
        fi
        prompts+="$m "
        printf 'w' >&"$out"
      fi
      text=""
    fi
  done
  wait "$pid"
  rc=$?
}
