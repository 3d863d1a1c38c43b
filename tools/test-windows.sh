#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the windows preset with
# mingw-w64 and runs its tests under Wine, in a Wine prefix made once in the
# build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$PWD/build/windows/wine"
export FONTCONFIG_FILE="$PWD/cmake/wine-fonts.conf"

# A running server and a booted prefix before the tests start: otherwise each
# test program pays for the boot, and a server started by a test keeps
# ctest's output pipe open.
mkdir -p "$WINEPREFIX"
wineserver -p
if [ ! -f "$WINEPREFIX/.qo-ready" ]; then
  wine wineboot --init >/dev/null 2>&1
  # A fresh prefix has no "Courier New" or "Arial": use the Liberation faces
  # the Linux build measures against.
  key='HKCU\Software\Wine\Fonts\Replacements'
  wine reg add "$key" /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
  wine reg add "$key" /v "Arial" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
  wineserver -w
  wineserver -p
  touch "$WINEPREFIX/.qo-ready"
fi

status=0
ctest --preset windows -j "$jobs" || status=$?
wineserver -k || true
exit "$status"
