#!/usr/bin/env bash
# tools/web-deps.sh's cache: a finished build under today's key is copied and
# nothing is built, and one in progress elsewhere is waited for; a
# half-copied entry, another emscripten or another script is a miss that
# builds (here: reaches apt-get, a fake that records it).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../stages/lib.sh"  # fail, finish, on_exit
script=$1
scratch=$(mktemp -d)
remove_scratch() { rm -rf "$scratch"; }
on_exit remove_scratch

fakes=$scratch/bin
mkdir -p "$fakes"
printf '#!/bin/sh\necho "emcc (Emscripten gcc/clang-like replacement) ${FAKE_EMCC:-3.1.6}"\n' >"$fakes/emcc"
printf '#!/bin/sh\necho called >>"%s/apt-calls"\nexit 1\n' "$scratch" >"$fakes/apt-get"
printf '#!/bin/sh\nexit 1\n' >"$fakes/emcmake"
cp "$fakes/emcmake" "$fakes/dpkg-source"
chmod +x "$fakes"/*
export PATH="$fakes:$PATH"
cache=$scratch/cache

# run SCRIPT DIR: the script on DIR with the cache; sets out and status.
run() {
  rm -f "$scratch/apt-calls"
  out=$(QO_WEB_DEPS_CACHE=$cache bash "$1" "$2" 2>&1)
  status=$?
}
entry() {  # entry KEY [half]: a finished (or half-copied) build in the cache
  mkdir -p "$cache/$1/lib"
  echo "the libraries" >"$cache/$1/lib/libSDL2.a"
  [ "${2:-}" = half ] || printf 'freetype-2.12.1\nlibsdl2-2.26.5\n' >"$cache/$1/.built"
}

key=$(bash "$script" --key)
[ ${#key} -eq 16 ] || fail "the key is not 16 characters: '$key'"
[ "$(bash "$script" --key)" = "$key" ] || fail "the key changes between two runs"

entry "$key"
run "$script" "$scratch/a"
[ $status -eq 0 ] || fail "a cached build is not taken: $out"
[ -f "$scratch/apt-calls" ] && fail "a cached build is built again"
cmp -s "$cache/$key/lib/libSDL2.a" "$scratch/a/prefix/lib/libSDL2.a" ||
  fail "the cached libraries are not in the build tree's prefix"
[ -f "$scratch/a/prefix/.built" ] || fail "the copied prefix is not marked finished"

# A build of the key in progress elsewhere (it holds the key's lock) is
# waited for and then taken, not built a second time.
rm -rf "$cache" "$scratch/apt-calls"
mkdir -p "$cache"
exec 8>>"$cache/.$key.lock"
flock 8
(
  exec 8>&-
  QO_WEB_DEPS_CACHE=$cache exec bash "$script" "$scratch/w"
) >"$scratch/w.out" 2>&1 &
waiter=$!
# Until it waits on the lock (or, were it not to wait, builds).
for _ in $(seq 100); do
  pgrep -P "$waiter" -x flock >/dev/null && break
  [ -f "$scratch/apt-calls" ] && break
  sleep 0.05
done
entry "$key"
exec 8>&-
wait "$waiter" || fail "the waiting build fails: $(cat "$scratch/w.out")"
[ -f "$scratch/apt-calls" ] && fail "a build in progress is made a second time: $(cat "$scratch/w.out")"
cmp -s "$cache/$key/lib/libSDL2.a" "$scratch/w/prefix/lib/libSDL2.a" ||
  fail "the waited-for build is not in the build tree's prefix"

# Misses: each must go on to build.
rm -rf "$cache"
entry "$key" half
run "$script" "$scratch/b"
[ -f "$scratch/apt-calls" ] || fail "a half-copied entry is taken: $out"

rm -rf "$cache"
entry "$key"
other=$(FAKE_EMCC=9.9.9 bash "$script" --key)
[ "$other" != "$key" ] || fail "another emscripten has the same key"
FAKE_EMCC=9.9.9 run "$script" "$scratch/c"
[ -f "$scratch/apt-calls" ] || fail "a build of another emscripten is taken: $out"

changed=$scratch/web-deps.sh
{ cat "$script"; echo "# another build step"; } >"$changed"
[ "$(bash "$changed" --key)" != "$key" ] || fail "another script has the same key"
run "$changed" "$scratch/d"
[ -f "$scratch/apt-calls" ] || fail "a build of another script is taken: $out"

finish "web deps cache"
