#!/usr/bin/env bash
# Runs each benchmark of a Google Benchmark program once by itself (a filter
# matching its name alone, a short minimum time), each in a process of its
# own under a time limit, then all of them repeated in random order: a
# benchmark that relies on another having run before it hangs or fails here.
# Usage: run_alone.sh PROGRAM (under a display for the SDL benchmarks).
set -uo pipefail
bench=$1
limit=30  # seconds; SIGKILL, since SDL turns SIGTERM into a quit event

names=$("$bench" --benchmark_list_tests) || { echo "$bench: cannot list its benchmarks"; exit 1; }
[ -n "$names" ] || { echo "$bench: no benchmarks"; exit 1; }
failed=0
run() {  # label, arguments...
  local label=$1 out code
  shift
  out=$(timeout -s KILL "$limit" "$bench" "$@" 2>&1)
  code=$?
  if [ "$code" -ne 0 ]; then
    [ "$code" -eq 137 ] && echo "$label: still running after $limit s (killed)" ||
      echo "$label: exit code $code"
    echo "$out" | tail -n 20
    failed=1
    return 1
  fi
  printf '%s\n' "$out"
}
for name in $names; do
  out=$(run "$name alone" --benchmark_filter="^${name}\$" --benchmark_min_time=0.01) || {
    printf '%s\n' "$out"
    continue
  }
  if ! grep -q "^${name} " <<<"$out"; then
    echo "$name alone: no result"
    printf '%s\n' "$out" | tail -n 20
    failed=1
  else
    echo "$name alone: ok"
  fi
done
out=$(run "all, repeated and interleaved" --benchmark_min_time=0.01 --benchmark_repetitions=2 \
  --benchmark_enable_random_interleaving=true) || printf '%s\n' "$out"
for name in $names; do
  if [ "$(grep -c "^${name} " <<<"$out")" -ne 2 ]; then
    echo "$name: not 2 results when repeated and interleaved"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every benchmark ran alone, repeated and interleaved"
exit "$failed"
