#!/usr/bin/env bash
# Sets everything up and runs every test: the boundary and format checks, the
# optimised build's suite, the real window on Wayland, the Debian package's
# checks, the packaged game under real window managers, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzzer, the browser
# build in headless chromium, the Windows build with its tests under Wine
# and its zip, and the release built twice and compared byte for byte.
#
# The steps run in lanes side by side (below): a lane's steps one after
# another, the lanes at once, each step's output in a file of its own,
# build/test-logs/NN.log. The logs are printed whole in the order the steps
# are written, each as soon as it and every step before it have ended; a
# line tells of each step as it ends. A failed step ends its lane (the
# lane's later steps need it) and the other lanes run on; the command then
# names every step that failed and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test

# QO_JOBS: each step's jobs. The lanes build at once, so a step takes a
# third of the cores unless told (fewer on a shared machine).
default_jobs=$((($(nproc) + 2) / 3))
[ "$default_jobs" -ge 2 ] || default_jobs=2
export QO_JOBS=${QO_JOBS:-$default_jobs}
# The browser's SDL2 and FreeType, built once and shared by the stages
# (tools/web-deps.sh keys each build by what goes into it, and a build of a
# key in progress is waited for, not made twice).
export QO_WEB_DEPS_CACHE=${QO_WEB_DEPS_CACHE:-$PWD/build/cache/webdeps}
mkdir -p build
# build/release is shared by the native lane and the stages that take tools
# from it: one build in it at a time (tests/stages/lib.sh takes the same lock).
release_lock=build/.release.lock

# The plan: `lane NAME` begins a lane, each line after it is one of its steps.
# A stage that needs the release build waits for the native lane's (the
# lock), then finds it current. The builds that nothing waits for at once
# run at a lower priority (here and in the stages: `nice -n 5`), so that they
# do not starve the suites and stages that drive real windows and race the
# clock.
plan=$(
  cat <<'PLAN'
lane checks
bash tools/check-boundaries.sh
bash tools/check-format.sh
bash tests/mutate/mutate_test.sh  # the mutation tool on a project of its own (its sweep is not run here)
lane native
flock "$release_lock" cmake --preset release
flock "$release_lock" cmake --build --preset release -j "$QO_JOBS"
ctest --preset release -j "$QO_JOBS"
lane wayland
bash tests/stages/wayland.sh
lane package
bash tests/stages/package.sh
bash tests/stages/wm.sh
lane asan
cmake --preset asan
nice -n 5 cmake --build --preset asan -j "$QO_JOBS"
ctest --preset asan -j "$QO_JOBS"
lane fuzz
bash tests/stages/fuzz.sh
lane web
bash tests/stages/web.sh
lane windows
bash tests/stages/windows.sh
lane reproducible
bash tests/stages/reproducible.sh
PLAN
)

steps=() step_lanes=() lane_names=()
lane=""
while IFS= read -r line; do
  if [[ $line == "lane "* ]]; then
    lane=${line#lane }
    lane_names+=("$lane")
  elif [ -n "$line" ]; then
    steps+=("$line")
    step_lanes+=("$lane")
  fi
done <<<"$plan"

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
export release_lock
start=$SECONDS
elapsed() { printf '%d:%02d' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)); }

# run_lane NAME: the lane's steps in order, each in a session of its own (so
# that an interrupted command stops it whole); NN.status gets the exit code
# and the seconds, or "skipped" once a step of the lane has failed.
run_lane() {
  local name=$1 i began rc failed=""
  for i in "${!steps[@]}"; do
    [ "${step_lanes[i]}" = "$name" ] || continue
    if [ -n "$failed" ]; then
      echo "not run: '$failed' failed before it" >"$logs/$i.log"
      echo "skipped 0" >"$logs/$i.status"
      continue
    fi
    began=$SECONDS
    setsid bash -c "set -euo pipefail; ${steps[i]}" </dev/null >"$logs/$i.log" 2>&1 &
    echo $! >"$logs/$i.pid"
    rc=0
    wait $! || rc=$?
    rm -f "$logs/$i.pid"
    echo "$rc $((SECONDS - began))" >"$logs/$i.status.new"
    mv "$logs/$i.status.new" "$logs/$i.status"
    [ "$rc" -eq 0 ] || failed=${steps[i]}
  done
}

lane_pids=()
stop_all() {
  local pid_file
  for pid_file in "$logs"/*.pid; do
    [ -f "$pid_file" ] && kill -TERM -- "-$(cat "$pid_file")" 2>/dev/null || true
  done
  for pid in "${lane_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap 'stop_all; exit 130' INT TERM

for lane in "${lane_names[@]}"; do
  run_lane "$lane" &
  lane_pids+=($!)
done

# verdict STEP: how the step ended and how long it took.
verdict() {
  local rc seconds
  read -r rc seconds <"$logs/$1.status"
  case "$rc" in
    0) echo "passed, $seconds s" ;;
    skipped) echo "not run" ;;
    *) echo "FAILED (exit $rc), $seconds s" ;;
  esac
}

# The logs in order, each once it and the steps before it have ended.
shown=0 told=()
while [ "$shown" -lt ${#steps[@]} ]; do
  for i in "${!steps[@]}"; do
    if [ -z "${told[i]:-}" ] && [ -f "$logs/$i.status" ]; then
      told[i]=1
      echo "[$(elapsed)] ${step_lanes[i]}: ${steps[i]%%  #*}: $(verdict "$i")"
    fi
  done
  while [ "$shown" -lt ${#steps[@]} ] && [ -f "$logs/$shown.status" ]; do
    echo
    echo "==== ${steps[shown]%%  #*} (${step_lanes[shown]} lane): $(verdict "$shown")"
    cat "$logs/$shown.log"
    shown=$((shown + 1))
  done
  [ "$shown" -lt ${#steps[@]} ] && sleep 1
done
wait "${lane_pids[@]}" 2>/dev/null || true

# Every step's time and verdict; every failure named.
echo
echo "==== the test command: $(elapsed) in all ($QO_JOBS jobs a step; load average $(cut -d' ' -f1-3 /proc/loadavg))"
failed=0
for i in "${!steps[@]}"; do
  read -r rc seconds <"$logs/$i.status"
  case "$rc" in
    0) verdict=ok ;;
    skipped) verdict="not run" ;;
    *)
      verdict="FAILED"
      failed=$((failed + 1))
      ;;
  esac
  printf '%-8s %5s s  %-13s %s\n' "$verdict" "$seconds" "${step_lanes[i]}" "${steps[i]%%  #*}"
done
if [ "$failed" -gt 0 ]; then
  echo "the test command: $failed step(s) FAILED (their logs above; build/test-logs/)"
  exit 1
fi
echo "the test command: every step passed"
