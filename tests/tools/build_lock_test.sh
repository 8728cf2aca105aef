#!/usr/bin/env bash
# ./play and ./test take turns at a build directory: on a copy of the scripts with stand-ins for
# cmake and ctest on PATH (they fail when a configure, build or test run overlaps another in the
# same directory, and can be held busy), two ./play started together both run, the second after
# saying one line; Ctrl-C during that wait ends it with the build directory untouched; and
# ./play started beside ./test waits until ./test's tests in build/ end, keeping the tests that
# ./test turned on.
set -u
repo="$(cd "$(dirname "$0")/../.." && pwd)"
d="$(mktemp -d)"
pids=()
cleanup() {
  rm -f "$d/hold-cmake" "$d/hold-ctest"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- stand-ins' log:"
  cat "$d/log" 2>/dev/null
  exit 1
}

root="$d/root"
mkdir -p "$root/.ci" "$root/tools" "$d/bin"
cp "$repo/play" "$repo/test" "$root/"
cp "$repo/.ci/common.sh" "$root/.ci/"
: >"$root/.ci/packages-play"
: >"$root/.ci/packages-test"
printf '#!/bin/sh\necho "fuzz: nothing found"\n' >"$root/tools/fuzz_all.sh"
chmod +x "$root/tools/fuzz_all.sh"

# cmake -S SRC -B DIR -G Ninja OPTIONS... configures (logging the options, making the cache);
# cmake --build DIR [--target T...] builds T (by default both programs) as scripts that say
# their name. A directory busy with another cmake or with tests is an overlap: logged, and the
# stand-in fails as CMake does.
cat >"$d/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then what=build; dir=$2; shift 2; else what=configure; dir=$4; shift 6; fi
name=$(basename "$dir")
if ! mkdir "$dir.busy" 2>/dev/null || [ -e "$dir.testing" ]; then
  echo "overlap: $what $name" >>"$STUB_DIR/log"
  echo "CMake Error: another run in $dir" >&2
  exit 1
fi
echo "start $what $name" >>"$STUB_DIR/log"
mkdir -p "$dir"
while [ -e "$STUB_DIR/hold-cmake" ]; do sleep 0.05; done
sleep 0.2
if [ "$what" = configure ]; then
  echo "options $name: $*" >>"$STUB_DIR/log"
  echo "# the cache" >"$dir/CMakeCache.txt"
fi
if [ "$what" = build ]; then
  [ "${1:-}" = --target ] && shift || set -- xmshow modshow
  for t in "$@"; do printf '#!/bin/sh\necho "ran %s $*"\n' "$t" >"$dir/$t" && chmod +x "$dir/$t"; done
fi
echo "end $what $name" >>"$STUB_DIR/log"
rmdir "$dir.busy"
EOF
cat >"$d/bin/ctest" <<'EOF'
#!/bin/sh
dir=$2
name=$(basename "$dir")
mkdir -p "$dir.testing"
echo "start tests $name" >>"$STUB_DIR/log"
[ -e "$dir.busy" ] && echo "overlap: tests $name" >>"$STUB_DIR/log"
while [ -e "$STUB_DIR/hold-ctest" ]; do sleep 0.05; done
[ -e "$dir.busy" ] && echo "overlap: tests $name" >>"$STUB_DIR/log"
echo "end tests $name" >>"$STUB_DIR/log"
rmdir "$dir.testing"
echo "100% tests passed, 0 tests failed out of 1"
EOF
chmod +x "$d/bin/cmake" "$d/bin/ctest"
export PATH="$d/bin:$PATH" STUB_DIR="$d"
: >"$d/log"

wait_line='Waiting for another build or test run in build/ to finish...'
# until_found FILE TEXT: waits (a minute at most, which only a run that hangs takes on a loaded
# machine) until FILE holds the line TEXT.
until_found() {
  local i
  for ((i = 0; i < 1200; i++)); do
    grep -qxF "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no line '$2' in $1: $(cat "$1" 2>/dev/null)"
}
# The build directory as a list of names, sizes, times and inodes.
snapshot() { find "$root/build" -printf '%p %s %T@ %i\n' | sort; }

# Two ./play at once: the second says it waits, once, and both programs run.
touch "$d/hold-cmake"
"$root/play" xmshow --one >"$d/a.out" 2>"$d/a.err" &
a=$!
pids+=("$a")
until_found "$d/log" "start configure build"
"$root/play" modshow --two >"$d/b.out" 2>"$d/b.err" &
b=$!
pids+=("$b")
until_found "$d/b.err" "$wait_line"

# Ctrl-C in a third one's wait: it ends with the signal's status, says nothing more, and
# the build directory is as it was. The third runs as a terminal's job does, in a process
# group of its own with SIGINT not ignored (job control on while it starts), and the Ctrl-C
# goes to the whole group.
before="$(snapshot)"
set -m
"$root/play" xmshow >"$d/c.out" 2>"$d/c.err" &
c=$!
set +m
pids+=("$c")
until_found "$d/c.err" "$wait_line"
kill -INT -- -"$c"
wait "$c"
status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C in the wait gives status $status"
[ "$(cat "$d/c.err")" = "$wait_line" ] || fail "Ctrl-C in the wait says: $(cat "$d/c.err")"
[ ! -s "$d/c.out" ] || fail "the program ran after Ctrl-C: $(cat "$d/c.out")"
[ "$(snapshot)" = "$before" ] || fail "Ctrl-C in the wait changed build/: $before / $(snapshot)"

rm "$d/hold-cmake"
wait "$a" || fail "the first ./play ends with $?: $(cat "$d/a.err")"
wait "$b" || fail "the second ./play ends with $?: $(cat "$d/b.err")"
[ "$(cat "$d/a.out")" = "ran xmshow --one" ] || fail "the first ./play: $(cat "$d/a.out")"
[ "$(cat "$d/b.out")" = "ran modshow --two" ] || fail "the second ./play: $(cat "$d/b.out")"
[ "$(cat "$d/b.err")" = "$wait_line" ] || fail "the second ./play says: $(cat "$d/b.err")"
[ "$(grep -c '^start configure build$' "$d/log")" -eq 2 ] || fail "not two configures"
grep -q overlap "$d/log" && fail "runs overlapped"

# ./play started as ./test begins with a new build/: it waits for ./test's configure, build
# and tests, then builds with the tests that ./test turned on kept on, and runs.
: >"$d/log"
rm -r "$root/build"
touch "$d/hold-cmake" "$d/hold-ctest"
"$root/test" >"$d/t.out" 2>"$d/t.err" &
t=$!
pids+=("$t")
until_found "$d/log" "start configure build"
"$root/play" xmshow >"$d/p.out" 2>"$d/p.err" &
p=$!
pids+=("$p")
until_found "$d/p.err" "$wait_line"
rm "$d/hold-cmake"
until_found "$d/log" "start tests build"
# Once ./test's tests run, ./play is seen still waiting for the lock (its flock asleep in the
# lock's wait), or else it took the lock under the tests and configures.
for ((i = 0; i < 1200; i++)); do
  [ "$(grep -c '^start configure build$' "$d/log")" -eq 1 ] || fail "./play configured build/ under ./test's tests"
  for f in $(pgrep -P "$p" -x flock); do
    grep -q lock "/proc/$f/wchan" 2>/dev/null && break 2
  done
  sleep 0.05
done
[ "$i" -lt 1200 ] || fail "./play beside ./test's tests is not seen waiting for the lock"
rm "$d/hold-ctest"
wait "$p" || fail "./play beside ./test ends with $?: $(cat "$d/p.err")"
wait "$t" || fail "./test beside ./play ends with $?: $(cat "$d/t.out" "$d/t.err")"
[ "$(cat "$d/p.out")" = "ran xmshow " ] || fail "./play beside ./test: $(cat "$d/p.out")"
grep -q overlap "$d/log" && fail "runs overlapped"
sed -n '/^end tests build$/,$p' "$d/log" | grep -qx "start configure build" ||
  fail "./play built build/ before ./test's tests ended"
grep -q "^options build: .*SHOWS_BUILD_TESTS=OFF" "$d/log" && fail "./play turned off the tests that ./test turned on"
echo "build lock: concurrent ./play and ./test take turns; Ctrl-C in the wait changes nothing"
