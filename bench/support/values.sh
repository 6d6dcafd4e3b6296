# shellcheck shell=bash
# Sourced by the compare scripts, for scripts/bench: `value KEY NUMBER` hands over a value the
# script measured (a line of $BENCH_VALUES, when set), and `bench_out NAME` prints the arguments
# that make a Google Benchmark program also write its results as JSON into $BENCH_JSON (nothing
# when unset). `cores N` prints the first N cores of $CPUS (a taskset list; the cores this process
# may use when unset) as a list for taskset.
value() {
  if [ -n "${BENCH_VALUES:-}" ]; then printf '%s\t%s\n' "$1" "$2" >>"$BENCH_VALUES"; fi
  return 0
}
bench_out() {
  if [ -n "${BENCH_JSON:-}" ]; then
    printf -- '--benchmark_out=%s --benchmark_out_format=json' "$(mktemp --suffix=.json "$BENCH_JSON/$1.XXXXXX")"
  fi
}
cores() {
  local list=${CPUS:-$(taskset -pc $$ | sed 's/.*: //')} all=() part a b c
  for part in ${list//,/ }; do
    if [[ $part == *-* ]]; then
      a=${part%-*} b=${part#*-}
      for ((c = a; c <= b; c++)); do all+=("$c"); done
    else
      all+=("$part")
    fi
  done
  local n=$1
  [ "$n" -gt ${#all[@]} ] && n=${#all[@]}
  local IFS=,
  echo "${all[*]:0:n}"
}
