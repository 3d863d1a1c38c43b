#!/usr/bin/env bash
# bash tools/web-deps.sh DIR: builds SDL2 and FreeType for the browser with
# Debian's emscripten, from Debian's own source packages (the versions of the
# system's libsdl2 and libfreetype when those sources can still be had), and
# installs them into DIR/prefix. A finished build leaves DIR/prefix/.built
# and is not done again. The build of the game's web preset runs this.
#
# The sources come through a private apt configuration in DIR/apt: the
# system's own Debian archives, as source archives, with lists of their own;
# the system's apt state is not touched and no root rights are needed.
set -euo pipefail

# The key of a build in QO_WEB_DEPS_CACHE (below): what goes into it, this
# script, the emscripten and CMake that run it, and the system's versions of
# the two libraries whose sources it builds. `--key` prints it.
cache_key() {
  {
    cat "${BASH_SOURCE[0]}"
    emcc --version 2>/dev/null | head -1
    cmake --version | head -1
    dpkg-query -W -f='${Package} ${Version}\n' emscripten libfreetype6 libsdl2-2.0-0 2>/dev/null
  } | sha256sum | cut -c1-16
}
if [ "${1:-}" = --key ]; then
  cache_key
  exit 0
fi

dir=${1:?usage: bash tools/web-deps.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
prefix=$dir/prefix
[ -f "$prefix/.built" ] && exit 0

# QO_WEB_DEPS_CACHE: a folder of finished builds that build trees and test
# stages share, each under its key. A build found there is copied, not made
# again; a new one is put there (when the folder may be written).
cache=${QO_WEB_DEPS_CACHE:-}
if [ -n "$cache" ]; then
  key=$(cache_key)
  # A build of this key being made for the cache by another (a test stage
  # beside the release's build) is waited for, not made a second time: the
  # maker holds the key's lock until its build is in the cache. A caller that
  # may not write the cache waits on the lock when there is one.
  lock=$cache/.$key.lock
  if mkdir -p "$cache" 2>/dev/null && { : >>"$lock"; } 2>/dev/null; then
    exec 9>>"$lock"
    flock 9
  elif [ -r "$lock" ]; then
    exec 9<"$lock"
    flock -s 9
  fi
  if [ -f "$cache/$key/.built" ]; then
    rm -rf "$prefix"
    cp -a "$cache/$key" "$prefix"
    echo "web-deps: SDL2 and FreeType from $cache/$key"
    exit 0
  fi
fi

for tool in emcmake emcc apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "web-deps: $tool is missing; run: bash tools/setup.sh test" >&2
    exit 1
  fi
done
# emscripten's JavaScript steps look for their node modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${QO_JOBS:-4}

# The system's Debian archives as source archives (one-line and deb822 lists).
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$apt_dir/sources.list"
done
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources.list.d/$(basename "$list")"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
             -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt-get -q "${apt_options[@]}" update >"$dir/apt-update.log" 2>&1 ||
  { cat "$dir/apt-update.log" >&2; exit 1; }

# The version of the system's own library, if its source is still offered;
# else the newest source offered.
source_of() {
  local source=$1 binary=$2 version
  version=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
  if [ -n "$version" ] &&
     apt-cache "${apt_options[@]}" showsrc "$source" 2>/dev/null | grep -qx "Version: $version"; then
    echo "$source=$version"
  else
    echo "$source"
  fi
}

src=$dir/src
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get -q "${apt_options[@]}" source \
   "$(source_of freetype libfreetype6)" "$(source_of libsdl2 libsdl2-2.0-0)") >"$dir/apt-source.log" 2>&1 ||
  { cat "$dir/apt-source.log" >&2; exit 1; }
freetype_src=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'freetype-*')
sdl_src=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*')

# Each emcc run checks its set-up first: once is enough.
export EMCC_SKIP_SANITY_CHECK=1
build() {  # NAME SOURCE CMAKE-OPTIONS...
  local name=$1 source=$2
  shift 2
  rm -rf "$dir/build-$name"
  if ! { emcmake cmake -S "$source" -B "$dir/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
         cmake --build "$dir/build-$name" -j "$jobs" &&
         cmake --install "$dir/build-$name"; } >"$dir/build-$name.log" 2>&1; then
    tail -n 40 "$dir/build-$name.log" >&2
    echo "web-deps: building $name failed; see $dir/build-$name.log" >&2
    exit 1
  fi
}

# The two side by side: SDL2's configuration alone is minutes of one emcc
# check after another.
# FreeType alone: no compressed or PNG glyphs, no shaping (Qo's faces need
# none of them).
build freetype "$freetype_src" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON &
freetype=$!
# SDL2 as a static library without threads (a page without cross-origin
# isolation has none) and without the parts Qo does not use.
build sdl2 "$sdl_src" -DSDL_THREADS=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
  -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_RENDER=OFF
wait "$freetype" || exit 1

basename "$freetype_src" >"$prefix/.built"
basename "$sdl_src" >>"$prefix/.built"

# Into the cache in one step: a half-copied build is never found there.
if [ -n "$cache" ] && mkdir -p "$cache" 2>/dev/null &&
   new=$(mktemp -d "$cache/.new.XXXXXX" 2>/dev/null); then
  if cp -a "$prefix/." "$new/" && chmod -R a+rX "$new" && mv -T "$new" "$cache/$key" 2>/dev/null; then
    echo "web-deps: SDL2 and FreeType kept in $cache/$key"
  else
    rm -rf "$new"
  fi
fi
