#!/bin/sh
# The layer include check on a small planted tree: includes within a layer and of the layers
# below it pass; an include of each layer above vpc/core, in either include form, fails by name,
# and so does a device's include of the layers above the devices.
set -u
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layer_includes.sh"
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/vpc/core" "$d/vpc/devices/vga" "$d/vpc/services"
printf '#include <vector>\n#include "vpc/core/clock.h"\n' > "$d/vpc/core/good.h"
printf '#include "vpc/core/good.h"\n' > "$d/vpc/core/good.cpp"
printf '#include "vpc/core/clock.h"\n#include "vpc/devices/pic.h"\n' > "$d/vpc/devices/vga/good.cpp"
printf '#include "vpc/machine/machine.h"\n' > "$d/vpc/services/above_devices_may.cpp"
if ! sh "$check" "$d"; then echo "FAIL: a clean tree is refused"; exit 1; fi
above="vpc/devices/pic.h vpc/services/dos.h vpc/soundkit/kit.h vpc/machine/machine.h vpc/host/options.h vpc/pc.h"
n=0
for h in $above; do
  n=$((n + 1))
  printf '#include "vpc/core/clock.h"\n  #  include "%s"\n' "$h" > "$d/vpc/core/bad$n.cpp"
done
printf '#include <vpc/devices/vga/vga.h>\n' > "$d/vpc/core/angle.h"
printf '#include "vpc/devices/pic.h"\n#include "vpc/machine/machine.h"\n' > "$d/vpc/devices/vga/bad.cpp"
out=$(sh "$check" "$d")
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: planted violations give status $status"; exit 1; }
n=0
for h in $above; do
  n=$((n + 1))
  echo "$out" | grep -qx "vpc/core/bad$n.cpp includes $h: .*" || { echo "FAIL: $h not named: $out"; exit 1; }
done
echo "$out" | grep -qx 'vpc/core/angle.h includes vpc/devices/vga/vga.h: .*' ||
  { echo "FAIL: the angle-bracket include not named: $out"; exit 1; }
echo "$out" | grep -qx 'vpc/devices/vga/bad.cpp includes vpc/machine/machine.h: .*' ||
  { echo "FAIL: the device's include of the machine not named: $out"; exit 1; }
[ "$(echo "$out" | wc -l)" -eq 8 ] || { echo "FAIL: more than the eight offences: $out"; exit 1; }
echo "layer include check: planted violations found, clean tree passes"
