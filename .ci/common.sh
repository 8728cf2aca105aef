# Shared by ./play and ./test: installs the missing Debian packages of package lists in .ci/
# and configures and builds a CMake/Ninja build directory.

shows_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# shows_install_packages LIST... (names of lists in .ci/: play, test)
shows_install_packages() {
  local missing=() pkg list
  for list in "$@"; do
    while read -r pkg; do
      pkg="${pkg%%#*}"
      pkg="${pkg//[[:space:]]/}"
      [ -z "$pkg" ] && continue
      if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
      fi
    done < "$shows_root/.ci/packages-$list"
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# shows_build DIR [cmake options...] [-- targets...]
shows_build() {
  local dir="$1"
  shift
  local opts=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
      shift
      targets=("$@")
      break
    fi
    opts+=("$1")
    shift
  done
  cmake -S "$shows_root" -B "$shows_root/$dir" -G Ninja "${opts[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$shows_root/$dir" --target "${targets[@]}"
  else
    cmake --build "$shows_root/$dir"
  fi
}

# shows_build_quietly DIR [cmake options...] [-- targets...]: shows_build with its output kept
# in a temporary file and shown (on stderr) only when the build fails.
shows_build_quietly() {
  local log status=0
  log="$(mktemp "${TMPDIR:-/tmp}/shows-build.XXXXXX")"
  shows_build "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "the build failed (status $status)" >&2
  fi
  rm -f "$log"
  return "$status"
}
