#!/usr/bin/env bash
# The SDL bench in full screen (shell/sdl/bench/sdl_bench.cpp with
# QO_BENCH_FULL_SCREEN=1): a private X server under openbox per screen size,
# chosen so that full screen gives zoom 1, 2, 3 and 5; each run prints its
# medians and the ratio of a full present to its yardstick, a memcpy of the
# zoomed window, measured in the same run. Uses the release build.
#
#   bash tools/bench-full-screen.sh [REPETITIONS]   (default 9; QO_BENCH_SCREENS="SIZE:ZOOM ..."
#   picks the screens)
set -euo pipefail
cd "$(dirname "$0")/.."

bench=$PWD/build/release/shell/sdl/qo_sdl_bench
[ -x "$bench" ] || {
  echo "bench-full-screen: build the release preset first" >&2
  exit 1
}
repetitions=${1:-9}
scratch=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for screen in ${QO_BENCH_SCREENS:-800x600:1 1920x1080:2 1600x1200:3 3840x2160:5}; do
  size=${screen%:*} zoom=${screen#*:}
  work=$scratch/$size
  mkdir -p "$work/home"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$work/display")"
  HOME=$work/home openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  echo "== $size (full screen at zoom $zoom)"
  (cd "$work" && QO_BENCH_FULL_SCREEN=1 QO_ZOOM= GDK_SCALE= WAYLAND_DISPLAY= "$bench" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$work/out.json" \
    --benchmark_filter='FullPresent|ClickToPresent|MemcpyZoomedFrame' >/dev/null 2>"$work/err") || {
    cat "$work/err" >&2
    exit 1
  }
  grep -o 'zoom [0-9]*, output scale [0-9]*, full screen [0-9]' "$work/err" || true
  python3 - "$work/out.json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
def us(name, key="real_time"):
    return runs[name][key] if name in runs else float("nan")
memcpy = us("BM_MemcpyZoomedFrame")
for name in ("BM_FullPresent", "BM_FullPresentToScreen", "BM_ClickToPresent"):
    print(f"  {name:24} median {us(name):9.1f} us wall, {us(name, 'cpu_time'):9.1f} us CPU"
          f"   {us(name) / memcpy:5.2f} x the memcpy")
print(f"  {'BM_MemcpyZoomedFrame':24} median {memcpy:9.1f} us wall")
PY
  kill "${pids[-1]}" "${pids[-2]}" 2>/dev/null || true
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
