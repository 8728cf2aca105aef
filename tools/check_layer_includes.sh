#!/bin/sh
# The machine's layers point one way. The parts under vpc/core (clock, scheduler, ports, memory,
# processor state, costs, audio bus) include only vpc/core headers; the devices under
# vpc/devices include only vpc/core and vpc/devices headers. Nothing above them (services, the
# sound kit, the assembled machine, the hosts, the programs' header) leaks down. Fails (status
# 1, one line per offence) on any other vpc include in those folders.
# Usage: tools/check_layer_includes.sh [ROOT] (default: the repository this script is in).
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
# check FOLDER ALLOWED...: every vpc header a file under FOLDER includes lies in an ALLOWED folder.
check() {
  folder=$1
  shift
  for f in $(cd "$root" && find "$folder" -name '*.cpp' -o -name '*.h' | sort); do
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\(vpc\/[^">]*\)[">].*/\1/p' "$root/$f"); do
      ok=0
      for a in "$@"; do
        case "$h" in "$a"/*) ok=1 ;; esac
      done
      if [ $ok -eq 0 ]; then
        echo "$f includes $h: $folder includes only headers from $*"
        status=1
      fi
    done
  done
}
check vpc/core vpc/core
check vpc/devices vpc/core vpc/devices
exit $status
