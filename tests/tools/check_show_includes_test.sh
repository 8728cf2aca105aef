#!/bin/sh
# The include check on a small planted tree: public headers pass, the program shells may use the
# host's program interface, and any other vpc header under xmshow/ or modshow/ fails by name.
set -u
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_show_includes.sh"
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/xmshow/scenes" "$d/modshow/effects"
printf '#include "vpc/pc.h"\n#include "vpc/soundkit/soundkit.h"\n' > "$d/xmshow/scenes/good.cpp"
printf '#include "vpc/host/program.h"\n' > "$d/xmshow/xmshow.cpp"
if ! sh "$check" "$d"; then echo "FAIL: a clean tree is refused"; exit 1; fi
printf '#include <vector>\n  #include "vpc/machine/machine.h"\n' > "$d/modshow/effects/bad.h"
printf '#include "vpc/host/program.h"\n' > "$d/modshow/effects/shell_only.cpp"
out=$(sh "$check" "$d")
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: planted violations give status $status"; exit 1; }
echo "$out" | grep -q '^modshow/effects/bad.h includes vpc/machine/machine.h' ||
  { echo "FAIL: bad.h not named: $out"; exit 1; }
echo "$out" | grep -q '^modshow/effects/shell_only.cpp includes vpc/host/program.h' ||
  { echo "FAIL: the program interface outside a shell not named: $out"; exit 1; }
[ "$(echo "$out" | wc -l)" -eq 2 ] || { echo "FAIL: more than the two offences: $out"; exit 1; }
echo "include check: planted violations found, clean tree passes"
