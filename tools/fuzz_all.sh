#!/bin/sh
# Builds every libFuzzer target and runs each for a fixed budget: tools/fuzz_all.sh [SECONDS
# [BUILD_DIR]] (defaults: 60, build-fuzz). Each target's output goes to BUILD_DIR/NAME.log; a
# target that finds a crash, a leak or a broken invariant (or fails to build) fails the whole
# run, with the end of its log shown.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${2:-$repo/build-fuzz}
mkdir -p "$out"
status=0
for target in dos_names mod_loader xm_file; do
  log="$out/$target.log"
  if sh "$repo/tools/fuzz_$target.sh" "$seconds" "$out" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    echo "fuzz $target: FAILED (log: $log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
