#!/usr/bin/env bash
# The game answers --version and --help and turns unknown options away before
# it opens a window: run with no display, where a window would never come and
# the program would not end (the timeout then fails the test).
set -u
qo=$(readlink -f "$1")
version=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# run ARGS...: sets status, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$qo" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

run --version
[ "$status" -eq 0 ] && [ "$out" = "Qo $version" ] && [ -z "$err" ] ||
  fail "--version: status $status, stdout '$out', stderr '$err'"

# The help, word for word: what it promises is read by players and packagers.
help=$(
  cat <<'EOF'
usage: qo [--version] [--help] [--zoom N] [--board NAME]
  --version    print the version and exit
  --help       print this help and exit
  --zoom N     show each pixel as N x N (1 to 8; else QO_ZOOM or the desktop)
  --board NAME play the board NAME, tiles-seed (45-317): it never ranks
Click the numbered tiles in order, 1, 2, 3 ..., against the clock.
Environment:
  SDL_VIDEODRIVER  the video driver to use (wayland, x11, ...); else:
  WAYLAND_DISPLAY  a Wayland display, used first (X11 only if it fails)
  DISPLAY          an X11 display
  QO_ZOOM          the zoom, 1 to 8, as --zoom; else the output's scale
The champions are kept in Qo.ini and every game in Qo-history.txt,
in the folder the game runs in:
  qo (the installed command) and tools/play.sh: $XDG_DATA_HOME/qo, or
    ~/.local/share/qo when XDG_DATA_HOME is unset or not an absolute path;
    qo uses it only if it is yours and no other user may write it, else
    ~/.local/share/qo, else ~/.qo, and says so
  the program started by itself: the folder it is started from
A Qo.ini that holds no table is kept as Qo.ini.damaged (up to ten).
EOF
)
run --help
[ "$status" -eq 0 ] && [ -z "$err" ] && [ "$out" = "$help" ] ||
  fail "--help: status $status, stdout '$out', stderr '$err'"

# A bad argument: one line naming it and why, then the help, on stderr.
while IFS='|' read -r args line; do
  # shellcheck disable=SC2086 # the arguments are words
  run $args
  [ "$status" -eq 2 ] && [ -z "$out" ] && [ "$err" = "$line"$'\n'"$help" ] ||
    fail "$args: status $status, stdout '$out', stderr '$err'"
done <<'EOF'
--bogus|qo: unknown option: --bogus
-x|qo: unknown option: -x
extra|qo: unknown option: extra
--help=1|qo: unknown option: --help=1
--zoom 9|qo: no zoom from 1 to 8: 9
--zoom 0|qo: no zoom from 1 to 8: 0
--zoom=x|qo: no zoom from 1 to 8: x
--zoom 2.5|qo: no zoom from 1 to 8: 2.5
--zoom|qo: missing value of: --zoom
EOF

# A 100 KB argument is quoted by its first 64 characters, then "…": the
# complaint stays one short line.
long="--$(head -c 102400 /dev/zero | tr '\0' 'x')"
run "$long"
first=$(head -n 1 "$scratch/err")
[ "$status" -eq 2 ] && [ "$first" = "qo: unknown option: --$(printf 'x%.0s' $(seq 62))…" ] &&
  [ "$(wc -c <"$scratch/err")" -lt 2000 ] ||
  fail "a 100 KB argument: status $status, $(wc -c <"$scratch/err") bytes on stderr"

# None of this touches the champions file.
[ -z "$(ls -A "$scratch" | grep -v '^out$\|^err$')" ] || fail "files left: $(ls -A "$scratch")"
exit $((failures > 0))
