#!/bin/sh
# Builds the XM structure check's libFuzzer target (with the sync blanking and the hand-over to
# the engine) with the address and undefined-behaviour sanitizers and runs it:
# tools/fuzz_xm_file.sh [SECONDS [BUILD_DIR]] (defaults: 120, build-fuzz; work in BUILD_DIR/xm).
# Seeds: the stand-in module (of build/ or BUILD_DIR) and the XM files of the Debian game data.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
out=${2:-$repo/build-fuzz}
work=$out/xm
mkdir -p "$work/corpus" "$work/seeds"
clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$repo" "$repo/tests/fuzz/xm_file_fuzz.cc" \
  "$repo/vpc/soundkit/xm_file.cpp" "$repo/vpc/soundkit/engine.cpp" -lopenmpt \
  -o "$work/xm_file_fuzz"
for f in "$repo"/build/data/xmshow/quendral.xm "$out"/data/xmshow/quendral.xm \
         /usr/share/games/bomberclone/music/*.xm; do
  [ -f "$f" ] && cp "$f" "$work/seeds/"
done
cd "$work"
./xm_file_fuzz -max_total_time="$seconds" -max_len=1100000 -print_final_stats=1 corpus seeds
