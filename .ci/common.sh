# Shared by ./play and ./test: installs the missing Debian packages of package lists in .ci/,
# configures and builds a CMake/Ninja build directory, and takes turns with other runs of them
# at one build directory.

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

# shows_build DIR [cmake options...] [-- targets...], with DIR's lock held exclusively (taken
# here when the caller has not).
shows_build() {
  local dir="$1"
  shift
  shows_lock "$dir" exclusive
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
  cmake -S "$shows_root" -B "$shows_root/$dir" -G Ninja "${opts[@]}" >/dev/null {shows_lock_fd}>&-
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$shows_root/$dir" --target "${targets[@]}" {shows_lock_fd}>&-
  else
    cmake --build "$shows_root/$dir" {shows_lock_fd}>&-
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

# shows_lock DIR exclusive|shared: takes DIR's lock (the file .lock inside it) on the descriptor
# held in shows_lock_fd, waiting, with one line said, while another run holds it. A build holds
# it exclusively while it configures and builds; a test run holds it shared while its tests run
# the binaries, so that no build replaces them under the tests. Called again for the same
# directory, it turns the lock held into the kind asked for. Ctrl-C during the wait ends the
# script with the directory as it was: the holder has made both the directory and the file,
# and opening them changes nothing. The builds, the tests and whatever else may run on while
# the lock is held get {shows_lock_fd}>&-, so that nothing they leave running keeps the lock
# after the script lets go of it.
shows_lock_fd=""
shows_lock_dir=""
shows_lock() {
  local dir="$1" kind="-x"
  [ "$2" = shared ] && kind="-s"
  [ "$dir" = "$shows_lock_dir" ] || shows_unlock
  if [ -z "$shows_lock_fd" ]; then
    mkdir -p "$shows_root/$dir"
    exec {shows_lock_fd}>>"$shows_root/$dir/.lock"
    shows_lock_dir="$dir"
  fi
  if ! flock -n "$kind" "$shows_lock_fd"; then
    echo "Waiting for another build or test run in $dir/ to finish..." >&2
    flock "$kind" "$shows_lock_fd"
  fi
}

# shows_unlock: lets go of the lock that shows_lock took.
shows_unlock() {
  [ -n "$shows_lock_fd" ] || return 0
  exec {shows_lock_fd}>&-
  shows_lock_fd=""
  shows_lock_dir=""
}
