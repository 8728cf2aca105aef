#!/bin/sh
# Builds the DOS file layer's libFuzzer target (name resolution and handle calls against a
# scratch data directory made in the working directory) with the address and undefined-behaviour
# sanitizers and runs it: tools/fuzz_dos_names.sh [SECONDS [BUILD_DIR]] (defaults: 120,
# build-fuzz; work in BUILD_DIR/dos_names). Seeds: one open of each plain name in the dictionary.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
out=${2:-$repo/build-fuzz}
work=$out/dos_names
dict=$repo/tests/fuzz/dos_names.dict
mkdir -p "$work/corpus" "$work/seeds"
clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$repo" "$repo/tests/fuzz/dos_names_fuzz.cc" \
  "$repo/vpc/services/files.cpp" -o "$work/dos_names_fuzz"
# An input is the name ended by "\/", then (read from the end) the directory form 0, handle 5
# and call 0 (open).
sed -n 's/^"\([^\\]*\)"$/\1/p' "$dict" | while IFS= read -r name; do
  printf '%s\\/\000\005\000' "$name" > "$work/seeds/$(printf %s "$name" | od -An -tx1 | tr -d ' \n')"
done
cd "$work"
status=0
./dos_names_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -dict="$dict" \
  corpus seeds || status=$?
rm -rf scratch.*
exit $status
