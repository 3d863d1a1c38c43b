# Shell helpers the test stages share. A stage sources it after moving to the
# project's root:
#
#   cd "$(dirname "$0")/../.."
#   source tests/stages/lib.sh
#
# It owns the stage's EXIT trap: a stage hands its own clean-up to on_exit,
# which runs before the X servers of start_xvfb are stopped.

stage_jobs=${QO_JOBS:-$(nproc)}  # QO_JOBS: fewer on a shared machine
stage_exit_hooks=()
stage_xvfb_pids=()
stage_exit() {
  local hook pid
  for hook in "${stage_exit_hooks[@]}"; do "$hook" || true; done
  for pid in "${stage_xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stage_exit EXIT

# on_exit FUNCTION: runs FUNCTION when the stage ends, in the order given.
on_exit() {
  stage_exit_hooks+=("$1")
}

# start_xvfb SIZE: a private X server of SIZE (WIDTHxHEIGHT, 24-bit) on a free
# display, stopped when the stage ends; sets xvfb_pid and xvfb_display
# (":N"). Fails when no display is named within 5 s.
start_xvfb() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  stage_xvfb_pids+=("$xvfb_pid")
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
  xvfb_display=":$(cat "$display_file")"
  rm -f "$display_file"
  if [ "$xvfb_display" = ":" ]; then
    echo "FAIL: Xvfb named no display within 5 s" >&2
    return 1
  fi
}

# await_exit PID [SECONDS]: sets status to the exit code of PID, a child of
# this shell, once it has ended within SECONDS (10 unless given); leaves it
# empty while PID still runs.
await_exit() {
  local tenths=$((${2:-10} * 10))
  status=""
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1" && status=0 || status=$?
      return 0
    fi
    sleep 0.1
  done
}

# fail MESSAGE: counts a failed check and says which; finish NAME ends the
# stage with exit code 1 when any check failed.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$1 checks: $failures failed"
    exit 1
  fi
  echo "$1 checks: all passed"
}

# release_build [TARGET...]: configures build/release when it is missing and
# builds it (the targets given, else everything), so that a stage run alone
# tests the checkout as it is (a build that is current costs a second). One
# build at a time in build/release (the lock of tools/test.sh, whose lanes
# share it): two at once in one tree would break each other's.
release_build() {
  local log lock=${release_lock:-build/.release.lock} targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  mkdir -p "$(dirname "$lock")"
  log=$(mktemp)
  if ! (
    flock 9
    if [ ! -f build/release/CMakeCache.txt ]; then
      echo "no build/release: building the release preset first"
      cmake --preset release >/dev/null
    fi
    cmake --build --preset release -j "$stage_jobs" "${targets[@]}"
  ) 9>"$lock" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "FAIL: the release build fails (cmake --build --preset release${*:+ --target $*})" >&2
    return 1
  fi
  grep '^no build/release' "$log" || true
  rm -f "$log"
}

# need_release_build: the whole release build the stage runs, as above.
need_release_build() {
  release_build
}
