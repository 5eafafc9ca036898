#!/usr/bin/env bash
# Runs every libFuzzer target (the text core, the recogniser's parsers and writers; under ASan and
# UBSan) for SECONDS each (default 60), from a scratch copy of its seed corpus in tests/fuzz/corpus/
# plus what earlier runs found (build/native/fuzz-corpus/); the tracked seeds stay as they are.
# Prints each target's executions; exits non-zero on the first finding, whose input libFuzzer saves
# as build/native/fuzz/crash-* (add it to the seeds and a test once it is mended). New inputs go
# to build/native/fuzz-corpus/<target>/, never into the tracked seeds.
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]   (TARGET: e.g. fuzz_debug_info_chain)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
only=" $* "
ran=0
[ -n "${DUDERIZ_SETUP_DONE:-}" ] || bash scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native
for target in build/native/fuzz/fuzz_*; do
  # The logs of earlier runs lie beside the targets.
  [ -x "$target" ] && [ "${target%.log}" = "$target" ] || continue
  name=$(basename "$target")
  [ "$only" = "  " ] || [[ "$only" == *" $name "* ]] || continue
  ran=$((ran + 1))
  work=build/native/fuzz-corpus/$name
  mkdir -p "$work"
  # libFuzzer adds what it finds to the folders it is given: only the scratch copy is given.
  for seed in tests/fuzz/corpus/"$name"/*; do
    if [ -f "$seed" ] && [ ! -e "$work/$(basename "$seed")" ]; then cp "$seed" "$work/"; fi
  done
  log=build/native/fuzz/$name.log
  echo "fuzz: $name for ${seconds}s"
  if ! (cd build/native/fuzz && "./$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        -rss_limit_mb=2048 "../../../$work") >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault (see $log)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz: $name: $runs executions ($speed per second), no finding"
done
if [ $ran = 0 ]; then
  echo "fuzz: no target${only% } in build/native/fuzz ($(cd build/native/fuzz && ls -d fuzz_* | grep -v '\.log$' | tr '\n' ' '))" >&2
  exit 2
fi
