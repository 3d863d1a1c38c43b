#!/usr/bin/env bash
# The installed `qo` command, the launcher, under the environments players
# start it in: it runs the game in the data folder (made with its parents),
# $XDG_DATA_HOME/qo when that is an absolute path and ~/.local/share/qo
# otherwise, passes the arguments and the exit code through, finds the game
# when started through a link, and runs nothing when the folder cannot be
# made. The game is a stand-in that writes down where and how it was run.
# Usage: launcher_test.sh LAUNCHER (as configured into the build)
set -euo pipefail
launcher=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The game's place relative to the launcher, as the build configured it.
program=$(sed -n 's|.*"$here/\([^"]*\)".*|\1|p' "$launcher" | head -1)
[ -n "$program" ] || {
  echo "FAIL: no exec line in $launcher"
  exit 1
}
prefix=$scratch/prefix
mkdir -p "$prefix/bin" "$(dirname "$prefix/bin/$program")"
cp "$launcher" "$prefix/bin/qo"
chmod +x "$prefix/bin/qo"
cat >"$prefix/bin/$program" <<'STANDIN'
#!/bin/sh
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } >"$QO_TEST_RECORD"
exit "${QO_TEST_STATUS:-0}"
STANDIN
chmod +x "$prefix/bin/$program"
mkdir -p "$scratch/links" "$scratch/start" "$scratch/file"
ln -s "$prefix/bin/qo" "$scratch/links/qo"
touch "$scratch/file/plain"

# name | XDG_DATA_HOME (- for unset) | command | expected folder (- for none) | status
home=$scratch/home
while IFS='|' read -r name xdg command folder status; do
  record=$scratch/record
  xdg=${xdg//@/$scratch}
  [ "$xdg" != "''" ] || xdg=""
  rm -rf "$home" "$record"
  mkdir -p "$home"
  set +e
  (
    cd "$scratch/start"
    export HOME=$home QO_TEST_RECORD=$record QO_TEST_STATUS=$status
    if [ "$xdg" = - ]; then unset XDG_DATA_HOME; else export XDG_DATA_HOME=$xdg; fi
    exec $command --zoom 2 "two words" ""
  ) 2>/dev/null
  got=$?
  set -e
  folder=${folder//@/$scratch}
  if [ "$folder" = - ]; then
    [ ! -e "$record" ] || fail "$name: the game ran"
    [ "$got" -ne 0 ] || fail "$name: ended with 0"
    continue
  fi
  [ "$got" -eq "$status" ] || fail "$name: ended with $got, not $status"
  [ -f "$record" ] || {
    fail "$name: the game did not run"
    continue
  }
  [ "$(sed -n 1p "$record")" = "$folder" ] || fail "$name: ran in $(sed -n 1p "$record"), not $folder"
  [ "$(sed -n '2,$p' "$record" | tr '\n' ' ')" = "[--zoom] [2] [two words] [] " ] ||
    fail "$name: arguments $(sed -n '2,$p' "$record" | tr '\n' ' ')"
done <<CASES
absolute XDG_DATA_HOME|@/xdg|$prefix/bin/qo|@/xdg/qo|0
unset XDG_DATA_HOME|-|$prefix/bin/qo|@/home/.local/share/qo|0
empty XDG_DATA_HOME|''|$prefix/bin/qo|@/home/.local/share/qo|0
relative XDG_DATA_HOME|rel/data|$prefix/bin/qo|@/home/.local/share/qo|0
through a link|@/xdg|$scratch/links/qo|@/xdg/qo|0
the game's exit code|@/xdg|$prefix/bin/qo|@/xdg/qo|3
no folder can be made|@/file/plain/x|$prefix/bin/qo|-|0
CASES
[ -z "$(ls -A "$scratch/start")" ] || fail "files left in the starting folder"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "launcher: all cases passed"
