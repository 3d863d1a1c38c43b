#!/usr/bin/env bash
# The Windows present bench (shell/win32/bench/present_bench.cpp) under Wine,
# on private X servers of 1920 x 1080 and 3840 x 2160 (full screen at zoom 2
# and 5), in the Wine prefix of the Windows stage (build/windows/wine: run
# `bash tests/stages/windows.sh` once first). Each run prints its medians
# and their ratios to a BitBlt and a memcpy of the zoomed picture measured in
# the same run.
#
#   bash tools/bench-windows.sh [REPETITIONS]   (default 9; QO_BENCH_SCREENS="SIZE ..."
#   picks the screens)
set -euo pipefail
cd "$(dirname "$0")/.."

bench=$PWD/build/windows/shell/win32/qo-win32-present-bench.exe
export WINEPREFIX=$PWD/build/windows/wine
[ -f "$bench" ] && [ -d "$WINEPREFIX" ] || {
  echo "bench-windows: run bash tests/stages/windows.sh first (the build and its Wine prefix)" >&2
  exit 1
}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" FONTCONFIG_FILE=$PWD/cmake/wine-fonts.conf
repetitions=${1:-9}
scratch=$(mktemp -d)
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in ${QO_BENCH_SCREENS:-1920x1080 3840x2160}; do
  # Wine's desktop takes the display it finds first: a server of its own
  # for each screen.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$scratch/display")"
  : >"$scratch/display"
  wineserver -p
  wine wineboot >/dev/null 2>&1
  echo "== $size"
  (cd "$scratch" && wine "$bench" "$repetitions")
  wineserver -k
  wineserver -w
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
