#!/usr/bin/env bash
# Sets everything up and runs every test: the boundary and format checks, the
# optimised build's suite, the real window on Wayland, the Debian package's
# checks, the packaged game under real window managers, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzzer, the browser
# build in headless chromium, the Windows build with its tests under Wine
# and its zip, and the release built twice and compared byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh test
bash tools/check-boundaries.sh
bash tools/check-format.sh
bash tests/mutate/mutate_test.sh  # the mutation tool on a project of its own (its sweep is not run here)

jobs=${QO_JOBS:-$(nproc)}  # QO_JOBS: fewer on a shared machine
# The browser's SDL2 and FreeType, built once and shared by the stages
# (tools/web-deps.sh keys each build by what goes into it).
export QO_WEB_DEPS_CACHE=${QO_WEB_DEPS_CACHE:-$PWD/build/cache/webdeps}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
bash tests/stages/wayland.sh
bash tests/stages/package.sh
bash tests/stages/wm.sh

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
bash tests/stages/fuzz.sh

bash tests/stages/web.sh

bash tests/stages/windows.sh
bash tests/stages/reproducible.sh
