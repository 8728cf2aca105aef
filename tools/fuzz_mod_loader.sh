#!/bin/sh
# Builds the MOD loader's libFuzzer target with the address and undefined-behaviour sanitizers
# and runs it: tools/fuzz_mod_loader.sh [SECONDS [BUILD_DIR]] (defaults: 120, build-fuzz).
# Seeds: the stand-in module and whatever MOD files the Debian game data packages installed.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
out=${2:-$repo/build-fuzz}
mkdir -p "$out/corpus" "$out/seeds"
clang++ -std=c++20 -g -O1 -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$repo" \
  "$repo/tests/fuzz/mod_loader_fuzz.cc" \
  "$repo"/modshow/player/player.cpp "$repo"/modshow/player/playtick.cpp \
  "$repo"/modshow/player/effects.cpp "$repo"/modshow/player/tables.cpp \
  "$repo"/modshow/player/modlayout.cpp "$repo"/modshow/player/cardops.cpp \
  "$repo"/modshow/player/mixer.cpp -o "$out/mod_loader_fuzz"
for f in "$repo"/build/data/modshow/coplurd.mod /usr/share/games/tecnoballz/musics/*.mod \
         /usr/share/games/freedroid/sound/*.mod; do
  [ -f "$f" ] && cp "$f" "$out/seeds/"
done
cd "$out"
./mod_loader_fuzz -max_total_time="$seconds" -max_len=300000 -print_final_stats=1 corpus seeds
