#!/usr/bin/env bash
# Installs what building, playing and testing Qo need on Debian or Ubuntu.
# Packages already present are left alone; apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation libpng-dev
  libsdl2-dev
  xvfb xdotool x11-apps libx11-dev libxfixes-dev
  clang libclang-rt-14-dev clang-format
)
# The Windows build: the mingw-w64 cross compiler (posix threads) and Wine,
# which runs its tests (wine64 has the 64-bit loader, wine the `wine` command).
packages+=(g++-mingw-w64-x86-64-posix wine64 wine)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Two Liberation packages side by side change which face "Courier New" matches.
if dpkg-query -W -f='${Status}' fonts-liberation2 2>/dev/null | grep -q 'install ok installed'; then
  echo "warning: fonts-liberation2 is installed; Qo's fonts are measured against fonts-liberation" >&2
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
# A release without one of the packages still gets the others (the game
# needs only the first lines of the list); say what could not be had.
available=()
for p in "${missing[@]}"; do
  if apt-cache show "$p" >/dev/null 2>&1; then
    available+=("$p")
  else
    echo "warning: package $p is not available here; the parts that need it will not build" >&2
  fi
done
[ ${#available[@]} -eq 0 ] && exit 0
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${available[@]}"
