#!/bin/sh
# Show code speaks to the machine through its public headers only: fails (status 1, one line per
# offence) when a file under xmshow/ or modshow/ includes any other vpc header. The two program
# shells, which build the machine from the command line, may also include the host's program
# interface and the sound-card profiles.
# Usage: tools/check_show_includes.sh [ROOT] (default: the repository this script is in).
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
for f in $(cd "$root" && find xmshow modshow -name '*.cpp' -o -name '*.h' | sort); do
  allowed='vpc/pc.h|vpc/soundkit/soundkit.h'
  case "$f" in
    xmshow/xmshow.cpp | modshow/modshow.cpp) allowed="$allowed|vpc/host/program.h|vpc/machine/sound_cards.h" ;;
  esac
  for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(vpc\/[^"]*\)".*/\1/p' "$root/$f"); do
    if ! echo "$h" | grep -Eqx "$allowed"; then
      echo "$f includes $h: show code includes only vpc/pc.h and vpc/soundkit/soundkit.h"
      status=1
    fi
  done
done
exit $status
