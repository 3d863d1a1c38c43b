#!/usr/bin/env bash
# The packaging stage of the test command: builds the Debian package as the
# README says, checks its control fields and file list, runs the desktop
# entry and AppStream validators and lintian on it, and starts the unpacked
# game from another directory under a private X server: it must show a board,
# keep its data folder empty until a record is stored, and end with 0 on
# Escape; and the launcher starts it whatever XDG_DATA_HOME is (a file,
# relative, unset). Builds the release preset when it is missing or stale (for
# qo-board-check), after the package.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

source_dir=$PWD
board_check=$source_dir/build/release/tests/qo-board-check
scratch=$(mktemp -d)
game=""
cleanup() {
  if [ -n "$game" ]; then kill "$game" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
on_exit cleanup

CMAKE_BUILD_PARALLEL_LEVEL=${QO_JOBS:-$(nproc)} \
  cmake --workflow --preset package >"$scratch/build.log" 2>&1 || {
  cat "$scratch/build.log"
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
deb=build/package/qo_${version}_${arch}.deb
[ -f "$deb" ] || {
  echo "FAIL: no $deb"
  exit 1
}
echo "package: $deb, $(stat -c %s "$deb") bytes"
# The game alone builds with the play set-up's packages: it looks for none of
# the test, benchmark or tool libraries.
looked_for=$(grep -E '^(GTest_DIR|GTEST_|GMOCK_|benchmark_DIR|PNG_|ZLIB_)' build/package/CMakeCache.txt |
  cut -d: -f1 | tr '\n' ' ') || true
[ -z "$looked_for" ] || fail "the game-only build looks for test libraries: $looked_for"

# ---- Control fields ----
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no long description"
depends=$(field Depends)
for needed in fonts-liberation libsdl2-2.0-0 libfreetype6 libfontconfig1 libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$needed" ||
    fail "Depends lacks $needed: $depends"
done

# ---- File list: exactly these files (directories aside) ----
expected="./usr/games/qo
./usr/lib/games/qo/qo
./usr/share/applications/qo.desktop
./usr/share/doc/qo/changelog.gz
./usr/share/doc/qo/copyright
$(for s in 16 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${s}x${s}/apps/qo.png"; done)
./usr/share/man/man6/qo.6.gz
./usr/share/metainfo/org.qoteam.qo.metainfo.xml"
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
diff <(sort <<<"$expected") <(echo "$actual") >"$scratch/files.diff" ||
  fail "file list differs from the expected one:$(echo; cat "$scratch/files.diff")"
bad_owner=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" {print $6}')
[ -z "$bad_owner" ] || fail "files not owned by root: $bad_owner"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
# Icons: PNGs of their folder's size (width and height from the header).
for s in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${s}x${s}/apps/qo.png
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$size" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $size"
done
zcat "$root/usr/share/doc/qo/changelog.gz" | head -1 | grep -q "^qo ($version) " ||
  fail "the changelog's latest entry is not version $version"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$root/usr/share/doc/qo/copyright" || fail "copyright is not in the machine-readable format"
grep -q "release version=\"$version\"" "$root/usr/share/metainfo/org.qoteam.qo.metainfo.xml" ||
  fail "the metainfo names no release $version"

# The metadata shows players no placeholder address.
placeholders=$(grep -lE 'example\.(org|com|net)' "$root/usr/share/applications/qo.desktop" \
  "$root/usr/share/metainfo/org.qoteam.qo.metainfo.xml") || true
[ -z "$placeholders" ] || fail "placeholder addresses in: $placeholders"

# ---- Validators and lintian ----
desktop-file-validate "$root/usr/share/applications/qo.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.qoteam.qo.metainfo.xml" >"$scratch/as" ||
  fail "appstreamcli validate: $(cat "$scratch/as")"
# The desktop entry starts the packaged command and names the packaged icon.
desktop=$root/usr/share/applications/qo.desktop
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/games/$exec_command" ] || fail "the desktop entry starts '$exec_command'"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] ||
  fail "the desktop entry names icon '$icon', which the package lacks"
# The whole tree: the metainfo's desktop entry is where it says.
appstreamcli validate-tree --no-net "$root" >"$scratch/as" ||
  fail "appstreamcli validate-tree: $(cat "$scratch/as")"
if command -v man >/dev/null; then
  man --warnings -l -Tutf8 "$root/usr/share/man/man6/qo.6.gz" >/dev/null 2>"$scratch/man" || true
  [ ! -s "$scratch/man" ] || fail "the manual page: $(cat "$scratch/man")"
fi
lintian --info "$deb" >"$scratch/lintian" 2>&1 || true
grep -v '^running with root privileges' "$scratch/lintian" | sed 's/^/lintian: /' || true
if grep -q '^E: ' "$scratch/lintian"; then fail "lintian reports errors"; fi

# ---- The unpacked game, started from another directory ----
need_release_build  # for qo-board-check (after the package's own build, which needs none)
"$root/usr/games/qo" --version | grep -qx "Qo $version" || fail "qo --version"
start_xvfb 1024x768
export DISPLAY=$xvfb_display
mkdir "$scratch/elsewhere" "$scratch/data"
(cd "$scratch/elsewhere" && XDG_DATA_HOME="$scratch/data" exec "$root/usr/games/qo") &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Qo$' | head -1) || true
if [ -z "$window" ]; then
  fail "no window named Qo appeared"
else
  seen=""
  for _ in $(seq 50); do
    xwd -id "$window" -silent >"$scratch/shot.xwd" 2>/dev/null || true
    if seen=$("$board_check" "$scratch/shot.xwd"); then break; fi
    seen=""
    sleep 0.2
  done
  if [ -n "$seen" ]; then echo "window: $seen"; else fail "no board on screen"; fi
  # The launcher runs the game in the data folder, where Qo.ini will go.
  cwd=$(readlink "/proc/$game/cwd" || true)
  [ "$cwd" = "$scratch/data/qo" ] || fail "the game runs in '$cwd', not $scratch/data/qo"
  xdotool windowfocus --sync "$window" key Escape
fi
await_exit "$game" 10
game_left=$game
[ -n "$status" ] || game_left=""
game=""
if [ -z "$status" ]; then
  kill "$game_left" 2>/dev/null || true
  fail "the game did not end on Escape"
elif [ "$status" -ne 0 ]; then
  fail "the game ended with $status, not 0"
fi
[ -d "$scratch/data/qo" ] || fail "no data folder $scratch/data/qo"
[ -z "$(ls -A "$scratch/data/qo" 2>/dev/null)" ] ||
  fail "the data folder holds files before any record: $(ls -A "$scratch/data/qo")"
[ -z "$(ls -A "$scratch/elsewhere")" ] ||
  fail "files left in the starting directory: $(ls -A "$scratch/elsewhere")"

# ---- The launcher, whatever its data folder ----
# --help and --version answer without touching the data folder, even one
# that cannot be made.
touch "$scratch/a-file"
for option in --help --version; do
  out=$(cd "$scratch/elsewhere" && XDG_DATA_HOME="$scratch/a-file" "$root/usr/games/qo" "$option" \
    2>"$scratch/err") || fail "qo $option with XDG_DATA_HOME a file ends with $?"
  [ -n "$out" ] || fail "qo $option prints nothing"
  [ ! -s "$scratch/err" ] || fail "qo $option says: $(cat "$scratch/err")"
done
help=$("$root/usr/games/qo" --help)
grep -q 'XDG_DATA_HOME/qo' <<<"$help" || fail "qo --help does not say where qo keeps records"
grep -q 'started from' <<<"$help" || fail "qo --help does not say where the program alone keeps records"
# The game started with XDG_DATA_HOME set to $1 ("-" for unset) and HOME
# $scratch/home, from $scratch/elsewhere: it must show its window in the
# folder $2, say $3 lines on standard error, and end with 0 on Escape.
launch() {
  local xdg=$1 expected=$2 lines=$3 pid window cwd status=""
  mkdir -p "$scratch/home"
  if [ "$xdg" = "-" ]; then
    (cd "$scratch/elsewhere" && unset XDG_DATA_HOME && HOME="$scratch/home" exec "$root/usr/games/qo") \
      2>"$scratch/launch.err" &
  else
    (cd "$scratch/elsewhere" && XDG_DATA_HOME="$xdg" HOME="$scratch/home" exec "$root/usr/games/qo") \
      2>"$scratch/launch.err" &
  fi
  pid=$!
  game=$pid
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Qo$' | head -1) || true
  if [ -z "$window" ]; then
    fail "XDG_DATA_HOME=$xdg: no window appeared: $(cat "$scratch/launch.err")"
    kill "$pid" 2>/dev/null || true
  else
    cwd=$(readlink "/proc/$pid/cwd" || true)
    [ "$cwd" = "$expected" ] || fail "XDG_DATA_HOME=$xdg: the game runs in '$cwd', not $expected"
    xdotool windowfocus --sync "$window" key Escape
  fi
  await_exit "$pid" 10
  game=""
  [ "$status" = 0 ] || {
    kill "$pid" 2>/dev/null || true
    fail "XDG_DATA_HOME=$xdg: the game did not end with 0 on Escape ($status)"
  }
  [ "$(grep -c '' "$scratch/launch.err")" -eq "$lines" ] ||
    fail "XDG_DATA_HOME=$xdg: $lines lines on standard error expected: $(cat "$scratch/launch.err")"
  echo "launcher, XDG_DATA_HOME=$xdg: runs in ${cwd:-?}$(sed 's/^/; says: /' "$scratch/launch.err")"
}
launch "$scratch/a-file" "$scratch/elsewhere" 1
grep -q "$scratch/a-file/qo" "$scratch/launch.err" || fail "the line does not name the data folder"
launch "relative/data" "$scratch/home/.local/share/qo" 0
[ ! -e "$scratch/elsewhere/relative" ] || fail "a relative XDG_DATA_HOME was used"
launch "-" "$scratch/home/.local/share/qo" 0
[ -z "$(ls -A "$scratch/elsewhere")" ] ||
  fail "files left in the starting directory: $(ls -A "$scratch/elsewhere")"

finish package
