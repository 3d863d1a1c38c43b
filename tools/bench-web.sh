#!/usr/bin/env bash
# Figures of the browser bundle in one run (tests/web/bench_web.py): page load
# to the first complete board against a bare SDL2 page's first frame, a click
# (and a phone's tap) to the canvas drawn at the scale the page fits itself
# to, the idle tab against a page that changes a small rectangle once a
# second, the bundle's size.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset web >/dev/null
cmake --build --preset web --target qo-web-yardstick >/dev/null
if [ ! -x build/release/tools/qo-deal ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target qo-deal
fi
QO_TOOLS=build/release/tools /usr/bin/python3 tests/web/bench_web.py build/web "${1:-9}"
