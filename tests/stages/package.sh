#!/usr/bin/env bash
# The packaging stage of the test command: builds the Debian package as the
# README says, checks its control fields and file list, runs the desktop
# entry and AppStream validators and lintian on it, and starts the unpacked
# game from another directory under a private X server: it must show a board,
# keep its data folder empty until a record is stored, and end with 0 on
# Escape; then every way to start it that the README, `qo --help` and the
# manual page give (the installed `qo` with and without each option, QO_ZOOM
# and GDK_SCALE, XDG_DATA_HOME set, unset, relative, a file, unwritable; the
# desktop entry's Exec line; tools/play.sh; the program by itself; no
# display; bad arguments; a Wayland display alone), each with the folder it
# runs in, its window's width and what it says, whole. Builds the release
# preset when it is missing or stale (for qo-board-check), after the package,
# and the play preset for tools/play.sh.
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

# Packed again by a packager who is not root (as root, when this machine
# has another user to be): the files are still root's.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  repacked=$scratch/repacked
  chmod 711 "$scratch"
  mkdir -m 777 "$repacked"
  cp "$deb" "$repacked/qo.deb"
  chmod 666 "$repacked/qo.deb"
  (cd "$repacked" && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    cmake -DCPACK_PACKAGE_FILES="$repacked/qo.deb" -P "$source_dir/packaging/deb-reproducibly.cmake") \
    >"$scratch/repack.log" 2>&1 || fail "packed again as nobody: $(cat "$scratch/repack.log")"
  not_root=$(dpkg-deb -c "$repacked/qo.deb" | awk '$2 != "root/root" {print $2, $6}')
  [ -z "$not_root" ] || fail "packed again as nobody, files not owned by root: $not_root"
fi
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
metainfo=$root/usr/share/metainfo/org.qoteam.qo.metainfo.xml
grep -q "release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
  fail "the metainfo names no dated release $version"
# What software centres start and offer: the desktop entry and the commands
# the metainfo names are in the package.
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$launchable" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
  fail "the metainfo launches '$launchable', which the package lacks"
for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
  [ -x "$root/usr/games/$binary" ] || fail "the metainfo provides '$binary', which the package lacks"
done
[ "$(field Recommends)" = libdecor-0-plugin-1-cairo ] ||
  fail "Recommends is '$(field Recommends)', not the plugin that draws Wayland's title bar"
# `cmake --install` by an administrator whose umask leaves every bit: the
# folders it makes are 755 all the same, none writable by all users.
(umask 000 && DESTDIR=$scratch/installed cmake --install build/package >/dev/null) ||
  fail "cmake --install build/package"
open_folders=$(find "$scratch/installed/usr" -type d ! -perm 755 -printf '%m %P\n')
[ -z "$open_folders" ] || fail "cmake --install under umask 000 makes the folders: $open_folders"
# The manual page: section 6 of this version, and the options it describes
# are those the game's usage line gives.
manual=$(zcat "$root/usr/share/man/man6/qo.6.gz")
head -1 <<<"$manual" | grep -q "^\.TH QO 6 \"[0-9-]*\" \"Qo $version\" \"Games\"$" ||
  fail "the manual page's title line: $(head -1 <<<"$manual")"
manual_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' <<<"$manual" |
  sed -n 's/^\.BI\{0,1\} \\-\\-\([a-z]*\).*/--\1/p' | sort | tr '\n' ' ')
usage_options=$("$root/usr/lib/games/qo/qo" --help | head -1 | grep -o '\[--[a-z]*' | tr -d '[' |
  sort | tr '\n' ' ')
[ -n "$usage_options" ] && [ "$manual_options" = "$usage_options" ] ||
  fail "the manual page describes $manual_options; the game takes $usage_options"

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
# How menus show it: a program named as its window is, in the Games menu,
# with no terminal.
entry=$(grep -E '^(Type|Name|Terminal|Categories)=' "$desktop" | sort | tr '\n' ' ')
[ "$entry" = "Categories=Game;LogicGame; Name=Qo Terminal=false Type=Application " ] ||
  fail "the desktop entry says: $entry"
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
start_xvfb 1280x1024  # room for the window at zoom 2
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
# The launcher's help is the game's, whole (qo.CommandLine compares the
# game's word for word).
help=$("$root/usr/games/qo" --help)
[ -n "$help" ] && [ "$help" = "$("$root/usr/lib/games/qo/qo" --help)" ] ||
  fail "qo --help is not the game's help: $help"

# Every way to start the game: its command with the environment words
# (NAME=VALUE; -NAME unsets NAME) run from $scratch/elsewhere, HOME
# $scratch/home. It must show a window WIDTH pixels wide, run in FOLDER, say
# SAID on standard error (whole; "-" nothing) and end with 0 on Escape; or,
# WIDTH "exit N", end by itself with N having said SAID.
# name | environment | command | folder | width | said | the board shown (- any)
mkdir -p "$scratch/home"
# tools/play.sh builds the game before it starts it: built here first, so
# that its row times the start alone.
(bash tools/setup.sh play && cmake --preset play && CMAKE_BUILD_PARALLEL_LEVEL=$stage_jobs \
  cmake --build --preset play) >"$scratch/play.log" 2>&1 || fail "the play build: $(cat "$scratch/play.log")"
desktop_exec=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[fFuUdDnNickvm]//g')
unwritable_reason=$(mkdir /proc/qo 2>&1 | sed 's/.*: //') || true
while IFS='|' read -r name environment command folder width said board; do
  folder=${folder//@/$scratch}
  said=${said//@/$scratch}
  [ "$said" != - ] || said=""
  # "=game": what the program itself says to the same arguments.
  if [ "$said" = =game ]; then
    # shellcheck disable=SC2086 # the arguments' words
    said=$("$root/usr/lib/games/qo/qo" ${command#qo} 2>&1 >/dev/null) || true
  fi
  env_args=(HOME="$scratch/home" PATH="$root/usr/games:$PATH")
  for word in $environment; do
    case "$word" in
      -*) env_args=(-u "${word#-}" "${env_args[@]}") ;;
      *) env_args+=("${word//@/$scratch}") ;;
    esac
  done
  rm -rf "$scratch/home/.local" "$scratch/data"
  # shellcheck disable=SC2086 # the command's words
  (cd "$scratch/elsewhere" && exec env "${env_args[@]}" ${command//@/$root}) 2>"$scratch/launch.err" &
  pid=$!
  game=$pid
  if [[ "$width" == exit* ]]; then
    await_exit "$pid" 10
    [ "$status" = "${width#exit }" ] || fail "$name: ended with '$status', not ${width#exit }"
  else
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Qo$' | head -1) || true
    if [ -z "$window" ]; then
      fail "$name: no window appeared: $(cat "$scratch/launch.err")"
    else
      cwd=$(readlink "/proc/$pid/cwd" || true)
      [ "$cwd" = "$folder" ] || fail "$name: the game runs in '$cwd', not $folder"
      shown=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p') || true
      [ "$shown" = "$width" ] || fail "$name: the window is $shown wide, not $width"
      if [ "$board" != - ]; then
        seen=""
        for _ in $(seq 50); do
          xwd -id "$window" -silent >"$scratch/shot.xwd" 2>/dev/null || true
          seen=$("$board_check" "$scratch/shot.xwd") && [ "$seen" = "$board" ] && break
          sleep 0.2
        done
        [ "$seen" = "$board" ] || fail "$name: the window shows '$seen', not $board"
      fi
      xdotool windowfocus --sync "$window" key Escape
    fi
    await_exit "$pid" 10
    [ "$status" = 0 ] || fail "$name: the game did not end with 0 on Escape ($status)"
  fi
  [ -n "$status" ] || kill "$pid" 2>/dev/null || true
  game=""
  [ "$(cat "$scratch/launch.err")" = "$said" ] ||
    fail "$name: said '$(cat "$scratch/launch.err")', not '$said'"
  [ -z "$(ls -A "$scratch/elsewhere")" ] ||
    fail "$name: files left in the starting directory: $(ls -A "$scratch/elsewhere")"
  [ "$folder" != "$scratch/elsewhere" ] || [ ! -e "$scratch/data" ] ||
    fail "$name: a data folder was made"
  echo "started as $name: ${cwd:-?}, ${shown:-no} window${said:+; said: ${said%%$'\n'*}}"
  cwd="" shown=""
done <<CASES
qo, XDG_DATA_HOME set|XDG_DATA_HOME=@/data|qo|@/data/qo|481|-|-
qo, XDG_DATA_HOME unset|-XDG_DATA_HOME|qo|@/home/.local/share/qo|481|-|-
qo, XDG_DATA_HOME relative|XDG_DATA_HOME=relative/data|qo|@/home/.local/share/qo|481|-|-
qo, XDG_DATA_HOME a file|XDG_DATA_HOME=@/a-file|qo|@/elsewhere|481|qo: cannot make the data folder @/a-file/qo (Not a directory); records are kept in @/elsewhere|-
qo, XDG_DATA_HOME unwritable|XDG_DATA_HOME=/proc|qo|@/elsewhere|481|qo: cannot make the data folder /proc/qo ($unwritable_reason); records are kept in @/elsewhere|-
qo --zoom 2|-XDG_DATA_HOME|qo --zoom 2|@/home/.local/share/qo|962|-|-
qo --board 45-317|-XDG_DATA_HOME|qo --board 45-317|@/home/.local/share/qo|481|-|the medium board of seed 317
QO_ZOOM=2|-XDG_DATA_HOME QO_ZOOM=2|qo|@/home/.local/share/qo|962|-|-
QO_ZOOM=1 at GDK_SCALE=2|-XDG_DATA_HOME QO_ZOOM=1 GDK_SCALE=2|qo|@/home/.local/share/qo|481|-|-
GDK_SCALE=2|-XDG_DATA_HOME GDK_SCALE=2|qo|@/home/.local/share/qo|962|-|-
--zoom 2 over QO_ZOOM=1|-XDG_DATA_HOME QO_ZOOM=1|qo --zoom 2|@/home/.local/share/qo|962|-|-
QO_ZOOM=9|-XDG_DATA_HOME QO_ZOOM=9|qo|@/home/.local/share/qo|481|qo: QO_ZOOM="9" is no zoom from 1 to 8; the desktop decides|-
the desktop entry's Exec line|-XDG_DATA_HOME|$desktop_exec|@/home/.local/share/qo|481|-|-
tools/play.sh|-XDG_DATA_HOME|bash $source_dir/tools/play.sh|@/home/.local/share/qo|481|-|-
tools/play.sh, XDG_DATA_HOME relative|XDG_DATA_HOME=relative/data|bash $source_dir/tools/play.sh|@/home/.local/share/qo|481|-|-
tools/play.sh, XDG_DATA_HOME set|XDG_DATA_HOME=@/data|bash $source_dir/tools/play.sh --zoom 2|@/data/qo|962|-|-
the program by itself|XDG_DATA_HOME=@/data|@/usr/lib/games/qo/qo|@/elsewhere|481|-|-
qo without a display|-XDG_DATA_HOME -DISPLAY -WAYLAND_DISPLAY|qo|-|exit 1|qo: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set|-
qo --zoom 9|-XDG_DATA_HOME|qo --zoom 9|-|exit 2|=game|-
qo --board 14-5|-XDG_DATA_HOME|qo --board 14-5|-|exit 2|=game|-
qo --frobnicate|-XDG_DATA_HOME|qo --frobnicate|-|exit 2|=game|-
CASES
[ ! -e "$scratch/elsewhere/relative" ] || fail "a relative XDG_DATA_HOME was used"

# ---- On a Wayland display alone ----
# The installed qo with WAYLAND_DISPLAY and no DISPLAY, on weston nested in
# the X server: it keeps running (without a display it would end at once
# with 1), in its data folder, says nothing, and SIGTERM ends it with 0, as
# Escape does. (tests/stages/wayland.sh plays the game itself on weston.)
if command -v weston >/dev/null; then
  runtime=$scratch/runtime
  mkdir -m 700 "$runtime"
  socket=qo-package-$$
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n' >"$runtime/weston.ini"
  DISPLAY=$xvfb_display XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY="" weston --backend=x11-backend.so \
    --use-pixman --socket="$socket" --width=1024 --height=768 --config="$runtime/weston.ini" \
    --log="$runtime/weston.log" >/dev/null 2>&1 &
  weston=$!
  stop_weston() { kill "$weston" 2>/dev/null || true; }
  on_exit stop_weston
  for _ in $(seq 200); do [ -S "$runtime/$socket" ] && break; sleep 0.05; done
  if [ ! -S "$runtime/$socket" ]; then
    fail "weston did not start: $(cat "$runtime/weston.log")"
  else
    rm -rf "$scratch/home/.local"
    (cd "$scratch/elsewhere" && exec env -u DISPLAY -u XDG_DATA_HOME HOME="$scratch/home" \
      XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" "$root/usr/games/qo") 2>"$scratch/launch.err" &
    game=$!
    sleep 3
    if ! kill -0 "$game" 2>/dev/null; then
      fail "qo on Wayland ended at once: $(cat "$scratch/launch.err")"
    else
      cwd=$(readlink "/proc/$game/cwd" || true)
      [ "$cwd" = "$scratch/home/.local/share/qo" ] || fail "qo on Wayland runs in '$cwd'"
      grep -q libwayland-client "/proc/$game/maps" || fail "qo on Wayland has no Wayland connection"
      kill -TERM "$game"
    fi
    await_exit "$game" 10
    [ "$status" = 0 ] || fail "qo on Wayland did not end with 0 on SIGTERM ($status)"
    [ -n "$status" ] || kill -KILL "$game" 2>/dev/null || true
    game=""
    [ ! -s "$scratch/launch.err" ] || fail "qo on Wayland said: $(cat "$scratch/launch.err")"
    echo "started as qo on a Wayland display: ${cwd:-?}; SIGTERM ended it with ${status:-nothing}"
  fi
  stop_weston
fi

finish package
