#!/usr/bin/env bash
# The installed `qo` command, the launcher, under the environments players
# start it in: it runs the game in the data folder (made with its parents),
# $XDG_DATA_HOME/qo when that is an absolute path and ~/.local/share/qo
# otherwise, passes the arguments and the exit code through, finds the game
# when started through a link; when no folder can be had it says so in one
# line and runs the game where it was started; --help and --version make no
# folder. The game is a stand-in that writes down where and how it was run.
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

# name | XDG_DATA_HOME (- unset) | HOME (- unset) | command | folder the game runs in |
# status | what standard error says (- nothing)
home=$scratch/home
while IFS='|' read -r name xdg home_dir command folder status said; do
  record=$scratch/record
  xdg=${xdg//@/$scratch}
  [ "$xdg" != "''" ] || xdg=""
  home_dir=${home_dir//@/$scratch}
  rm -rf "$home" "$record" "$scratch/xdg"
  mkdir -p "$home"
  set +e
  (
    cd "$scratch/start"
    export QO_TEST_RECORD=$record QO_TEST_STATUS=$status
    if [ "$home_dir" = - ]; then unset HOME; else export HOME=$home_dir; fi
    if [ "$xdg" = - ]; then unset XDG_DATA_HOME; else export XDG_DATA_HOME=$xdg; fi
    exec $command "two words" ""
  ) 2>"$scratch/err"
  got=$?
  set -e
  folder=${folder//@/$scratch}
  [ "$got" -eq "$status" ] || fail "$name: ended with $got, not $status"
  [ -f "$record" ] || {
    fail "$name: the game did not run"
    continue
  }
  [ "$(sed -n 1p "$record")" = "$folder" ] || fail "$name: ran in $(sed -n 1p "$record"), not $folder"
  expected_arguments="$(sed 's/^[^ ]*//; s/ *$//' <<<"$command" | tr ' ' '\n' | sed '/^$/d; s/.*/[&]/' | tr '\n' ' ')[two words] [] "
  [ "$(sed -n '2,$p' "$record" | tr '\n' ' ')" = "$expected_arguments" ] ||
    fail "$name: arguments $(sed -n '2,$p' "$record" | tr '\n' ' ')"
  if [ "$said" = - ]; then
    [ ! -s "$scratch/err" ] || fail "$name: said $(cat "$scratch/err")"
  else
    [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -qF "$said" "$scratch/err" ||
      fail "$name: said '$(cat "$scratch/err")', not one line with '$said'"
  fi
  if [ "$folder" = "$scratch/start" ]; then
    [ ! -e "$scratch/xdg" ] && [ ! -e "$home/.local" ] || fail "$name: a data folder was made"
  fi
done <<CASES
absolute XDG_DATA_HOME|@/xdg|@/home|$prefix/bin/qo --zoom 2|@/xdg/qo|0|-
unset XDG_DATA_HOME|-|@/home|$prefix/bin/qo --zoom 2|@/home/.local/share/qo|0|-
empty XDG_DATA_HOME|''|@/home|$prefix/bin/qo|@/home/.local/share/qo|0|-
relative XDG_DATA_HOME|rel/data|@/home|$prefix/bin/qo|@/home/.local/share/qo|0|-
through a link|@/xdg|@/home|$scratch/links/qo|@/xdg/qo|0|-
the game's exit code|@/xdg|@/home|$prefix/bin/qo|@/xdg/qo|3|-
no folder can be made|@/file/plain/x|@/home|$prefix/bin/qo|@/start|0|qo: cannot make the data folder $scratch/file/plain/x/qo
no absolute HOME either|-|relative|$prefix/bin/qo|@/start|0|qo: no data folder
no HOME at all|-|-|$prefix/bin/qo|@/start|0|qo: no data folder
the version makes no folder|@/xdg|@/home|$prefix/bin/qo --version|@/start|0|-
the help makes no folder|-|@/home|$prefix/bin/qo --zoom 2 --help|@/start|0|-
CASES
[ -z "$(ls -A "$scratch/start")" ] || fail "files left in the starting folder"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "launcher: all cases passed"
