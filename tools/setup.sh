#!/usr/bin/env bash
# Installs the Debian (or Ubuntu) packages Qo needs, by purpose:
#
#   bash tools/setup.sh play       building and running the game (tools/play.sh)
#   bash tools/setup.sh web        that, plus the browser build (emscripten and
#                                  Debian's source tools; tools/play-web.sh)
#   bash tools/setup.sh test       all of those, plus the tests, benchmarks,
#                                  fuzzing, packaging checks, the browser
#                                  tests and the Windows build (tools/test.sh;
#                                  also the default)
#   bash tools/setup.sh list NAME  prints the list NAME (play, web, test or
#                                  windows), one package a line, and installs
#                                  nothing
#
# Packages already present are left alone; apt-get runs only when something
# is missing.
set -euo pipefail

# Building and running the game: the compiler and build tools, SDL2 for the
# window (wayland-client for its own Wayland present path), FreeType and
# fontconfig for the text, and the Liberation fonts the game's faces are
# measured against.
play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libwayland-dev libfreetype-dev libfontconfig-dev fontconfig fonts-liberation
)
# The tests and benchmarks, the developer tools (qo-snapshot writes PNGs),
# the real-window tests (a private X server, xdotool, xwd; weston nested in
# it with libdecor's plugin for the Wayland stage), the sanitizer and
# fuzzing compiler, the format check, the Debian package's checks (unzip for
# the release's double build), the window managers the packaged game is
# tried under (with xprop and xwininfo), and the browser tests (headless
# chromium over the DevTools protocol).
test_packages=(
  git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev
  xvfb xdotool x11-apps libx11-dev libxfixes-dev
  weston libdecor-0-plugin-1-cairo
  clang libclang-rt-14-dev clang-format
  lintian desktop-file-utils appstream unzip
  openbox xfwm4 mutter dbus-daemon x11-utils
  chromium python3-websocket
)
# The browser build: emscripten, and dpkg-dev to unpack the Debian sources
# of SDL2 and FreeType that tools/web-deps.sh builds with it (the package's
# checks use its dpkg-shlibdeps too); python3 serves the page
# (tools/web-serve.py).
web_packages=(emscripten dpkg-dev python3)
# The Windows build: the mingw-w64 cross compiler (posix threads) and Wine,
# which runs its tests (wine64 has the 64-bit loader, wine the `wine` command),
# and zip, which packs the players' zip.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine zip)

purpose=${1:-test}
case "$purpose" in
  play) packages=("${play_packages[@]}") ;;
  web) packages=("${play_packages[@]}" "${web_packages[@]}") ;;
  test)
    packages=("${play_packages[@]}" "${web_packages[@]}" "${test_packages[@]}"
              "${windows_packages[@]}")
    ;;
  list)
    case "${2:-}" in
      play) printf '%s\n' "${play_packages[@]}" ;;
      web) printf '%s\n' "${web_packages[@]}" ;;
      test) printf '%s\n' "${test_packages[@]}" ;;
      windows) printf '%s\n' "${windows_packages[@]}" ;;
      *)
        echo "usage: bash tools/setup.sh list play|web|test|windows" >&2
        exit 2
        ;;
    esac
    exit 0
    ;;
  *)
    echo "usage: bash tools/setup.sh [play|web|test|list play|web|test|windows]" >&2
    exit 2
    ;;
esac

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
# A release without one of the test packages still gets the others; say what
# could not be had (the parts that need it are then left out of the build).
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
