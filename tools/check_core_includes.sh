#!/bin/sh
# The machine's layers point one way: the parts under vpc/core (clock, scheduler, ports, memory,
# processor state, costs, audio bus) include no vpc header outside vpc/core, so nothing above
# them (devices, services, the sound kit, the assembled machine, the hosts, the programs'
# header) leaks down. Fails (status 1, one line per offence) on any such include.
# Usage: tools/check_core_includes.sh [ROOT] (default: the repository this script is in).
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
for f in $(cd "$root" && find vpc/core -name '*.cpp' -o -name '*.h' | sort); do
  for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\(vpc\/[^">]*\)[">].*/\1/p' "$root/$f"); do
    case "$h" in
      vpc/core/*) ;;
      *)
        echo "$f includes $h: vpc/core includes only vpc/core headers"
        status=1
        ;;
    esac
  done
done
exit $status
