#!/usr/bin/env bash
# Figures of the browser bundle in one run (tests/web/bench_web.py): start-up
# against a bare SDL2 page, a click to the canvas drawn, the bundle's size.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset web >/dev/null
cmake --build --preset web --target qo-web-yardstick >/dev/null
if [ ! -x build/release/tools/qo-deal ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target qo-deal
fi
QO_TOOLS=build/release/tools /usr/bin/python3 tests/web/bench_web.py build/web "${1:-9}"
