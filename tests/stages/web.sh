#!/usr/bin/env bash
# The browser build and its tests: builds the bundle (cmake --workflow
# --preset web), then plays it in Debian's headless chromium against the
# native game's pictures (tests/web/test_web.py, with qo-deal, qo-snapshot
# and qo-champions from the release build, configured when missing and
# brought up to date).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

nice -n 5 cmake --workflow --preset web >/dev/null  # (a build: below the tests beside it)
release_build qo-deal qo-snapshot qo-champions
# Debian's python3, which has python3-websocket.
/usr/bin/python3 tests/web/test_web.py build/web build/release/tools
