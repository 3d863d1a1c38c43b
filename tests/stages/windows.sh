#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the windows preset with
# mingw-w64 and runs its tests under Wine, in a Wine prefix made once in the
# build directory.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

jobs=$stage_jobs
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$PWD/build/windows/wine"
export FONTCONFIG_FILE="$PWD/cmake/wine-fonts.conf"

dumps=""
unzipped=""
hidpi=""
# (the X servers of start_xvfb stop after this, once Wine has left them)
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$hidpi" ]; then WINEPREFIX="$hidpi" wineserver -k 2>/dev/null || true; fi
  if [ -n "$hidpi" ]; then rm -rf "$hidpi"; fi
  if [ -n "$dumps" ]; then rm -rf "$dumps"; fi
  if [ -n "$unzipped" ]; then rm -rf "$unzipped"; fi
}
on_exit cleanup

# The window tests make real windows: an X server of its own, there before
# Wine's first program (Wine's desktop process takes the display it finds
# then, for the whole session). 1920 x 1080, so that a window zoomed to 2
# fits it.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
start_xvfb 1920x1080
export DISPLAY=$xvfb_display

# A running server and a booted prefix before anything runs under Wine (the
# build runs qo-resgen.exe, ctest the test programs): otherwise each program
# pays for the boot, and Wine's services, started by the first program, keep
# that program's output pipe open and hold up ninja or ctest.
mkdir -p "$WINEPREFIX"
began=$SECONDS
wineserver -p
ready="$WINEPREFIX/.qo-prefix-2"  # bump when the settings below change
if [ ! -f "$ready" ]; then
  wine wineboot --init >/dev/null 2>&1
  # A fresh prefix has no "Courier New" or "Arial": use the Liberation faces
  # the Linux build measures against.
  key='HKCU\Software\Wine\Fonts\Replacements'
  wine reg add "$key" /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
  wine reg add "$key" /v "Arial" /t REG_SZ /d "Liberation Sans" /f >/dev/null 2>&1
  # The classic colour scheme (button face RGB(212, 208, 200)) in place of
  # Wine's light theme, as on the platform the game was drawn for.
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /t REG_SZ /d 0 /f >/dev/null 2>&1
  for colour in "ButtonFace=212 208 200" "ButtonLight=212 208 200" "ButtonShadow=128 128 128" \
    "ButtonDkShadow=64 64 64" "ButtonHilight=255 255 255" "Menu=212 208 200" \
    "MenuBar=212 208 200" "MenuText=0 0 0" "Hilight=10 36 106" "MenuHilight=10 36 106" \
    "HilightText=255 255 255"; do
    wine reg add 'HKCU\Control Panel\Colors' /v "${colour%%=*}" /t REG_SZ /d "${colour#*=}" \
      /f >/dev/null 2>&1
  done
  touch "$ready"
else
  wine wineboot >/dev/null 2>&1
fi

echo "windows: the Wine prefix ready in $((SECONDS - began)) s"
began=$SECONDS
cmake --preset windows >/dev/null
nice -n 5 cmake --build --preset windows -j "$jobs"  # (a build: below the tests beside it)
echo "windows: the cross build in $((SECONDS - began)) s"
began=$SECONDS
# Under parallel load a Wine program now and then fails to start (it ends at
# once with no output): each test gets a second run, so one that fails on
# its own merits fails twice.
ctest --preset windows -j "$jobs" --repeat until-pass:2
echo "windows: the suites under Wine in $((SECONDS - began)) s"

# A record stored through a Qo.ini that is a symbolic link planted in the
# folder (Wine shows it as a plain file): the link's target must stay.
linked=$(mktemp -d)
printf 'the player'"'"'s own file\n' >"$linked/target.ini"
ln -s target.ini "$linked/Qo.ini"
QO_LINKED_CHAMPIONS="$(winepath -w "$linked")" wine build/windows/shell/win32/qo_file_ops_win32_tests.exe \
  --gtest_filter='PlantedLink.*' >"$linked.log" 2>&1 || {
  cat "$linked.log"
  rm -rf "$linked" "$linked.log"
  exit 1
}
grep -q '^\[       OK \] PlantedLink.ARecordKeepsTheLinksTarget' "$linked.log" || {
  cat "$linked.log"
  echo "FAIL: the planted link's case did not run"
  rm -rf "$linked" "$linked.log"
  exit 1
}
echo "planted link: the target stays ($(cat "$linked/target.ini" | head -c 40 | tr -d '\n')...)"
rm -rf "$linked" "$linked.log"

# The players' zip, made by CPack as the README says: exactly qo.exe, its
# README and the licence; qo.exe imports only system DLLs, carries its
# version resource, and plays under Wine from the unpacked folder.
cpack --preset windows >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
zip=$PWD/build/windows/Qo-$version-win64.zip
echo "zip: $zip, $(stat -c %s "$zip") bytes"
unzipped=$(mktemp -d)
(cd "$unzipped" && cmake -E tar xf "$zip")
listing=$(cd "$unzipped" && find . -type f | LC_ALL=C sort)
expected=$(printf "./Qo-$version-win64/%s\n" LICENSE.txt README.txt qo.exe | LC_ALL=C sort)
if [ "$listing" != "$expected" ]; then
  echo "FAIL: the zip holds:" $listing
  exit 1
fi
folder=$unzipped/Qo-$version-win64
for text in README.txt LICENSE.txt; do
  if [ "$(grep -c $'\r$' "$folder/$text")" -ne "$(wc -l <"$folder/$text")" ]; then
    echo "FAIL: $text has lines without the system's line end"
    exit 1
  fi
done
grep -q "Qo.ini" "$folder/README.txt" || {
  echo "FAIL: README.txt does not say where the records are kept"
  exit 1
}
cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM="$folder/qo.exe" \
  -DALLOWED=kernel32.dll,user32.dll,gdi32.dll,msvcrt.dll -P cmake/check-imports.cmake >/dev/null
wine build/windows/shell/win32/qo-version-check.exe "$folder/qo.exe" "$version"
# At 96 DPI the window is as it always was; F11 shows the frame at zoom 2 in
# the middle of the 1920 x 1080 screen.
wine build/windows/shell/win32/qo-e2e-win32.exe "$folder/qo.exe" --full-screen 2,479,140


# The two drawing backends side by side: the same sequences on GDI (under
# Wine) and on the software canvas of the Linux release build.
release_build qo-drawcheck
dumps=$(mktemp -d)
wine build/windows/tests/qo-drawcheck.exe dump "$dumps/gdi.dump"
build/release/tests/qo-drawcheck dump "$dumps/software.dump"
build/release/tests/qo-drawcheck compare "$dumps/software.dump" "$dumps/gdi.dump"

# At 200 % (192 DPI, in a copy of the prefix with its own server and a
# 3840 x 2160 screen): the window at zoom 2, 962 x 762 below the system's
# bar; in full screen the frame at zoom 5.
# The main server stops first, so that the copy has its registry saved.
wineserver -k
wineserver -w
hidpi=$(mktemp -d)
cp -a "$WINEPREFIX/." "$hidpi/"
start_xvfb 3840x2160
(
  export WINEPREFIX="$hidpi" DISPLAY="$xvfb_display"
  wineserver -p
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
  wine wineboot >/dev/null 2>&1
  wine build/windows/shell/win32/qo-e2e-win32.exe "$folder/qo.exe" --zoom 2 --full-screen 5,717,80
  wineserver -k
)
