#!/usr/bin/env bash
# The layering check on a small tree of its own: each planted include is
# refused with its reason, what the rooms allow passes, and the picture in a
# document is checked against the includes and rewritten on request.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../stages/lib.sh"  # fail, finish, on_exit
layers=$1
scratch=$(mktemp -d)
remove_scratch() { rm -rf "$scratch"; }
on_exit remove_scratch

put() {  # put ROOT PATH LINE...: a file of those lines
  local root=$1 path=$2
  shift 2
  mkdir -p "$root/$(dirname "$path")"
  printf '%s\n' "$@" >"$root/$path"
}

# A tree that follows the rules: a file in each kind of room.
base=$scratch/base
put "$base" shell/win.h '#pragma once'
put "$base" drawing/gdi.h '#pragma once' '#include "shell/win.h"'
put "$base" game/state.h '#pragma once' '#include <vector>' '#include "shell/win.h"' \
  '// #include <SDL.h> is only a comment'
put "$base" champions/view.cpp '#include "game/state.h"' '#include "drawing/gdi.h"'
put "$base" shell/portable/frame.h '#include "shell/win.h"'
put "$base" shell/headless/headless.h '#include "shell/portable/frame.h"' \
  '#include "drawing/software/surface.h"'
put "$base" drawing/software/surface.h '#include "drawing/gdi.h"'
put "$base" drawing/software/fonts.h '#include "drawing/gdi.h"'
put "$base" drawing/software/fonts.cpp '#include "fonts.h"' '#include <ft2build.h>' \
  '#include FT_FREETYPE_H' '#include <fontconfig/fontconfig.h>'
put "$base" shell/sdl/sdl_backend.h '#include <SDL.h>' '#include "drawing/software/fonts.h"'
put "$base" shell/sdl/web/web.cpp '#include <emscripten/html5.h>' '#include "../sdl_backend.h"'
put "$base" shell/sdl/tests/e2e.cpp '#include <gtest/gtest.h>' '#include <X11/Xlib.h>' \
  '#include "shell/headless/headless.h"'
put "$base" shell/win32/window.h '#include <windows.h>' '#include "shell/win.h"'
put "$base" drawing/win32/surface_dc.cpp '#include "drawing/software/surface.h"'
put "$base" champions/posix/file_ops.cpp '#include <sys/stat.h>' '#include <unistd.h>'
put "$base" tests/support/pixels.h '#include <gtest/gtest.h>' '#include "shell/sdl/sdl_backend.h"'

if ! out=$(python3 "$layers" check "$base" 2>&1); then
  fail "a tree that follows the rules is refused: $out"
fi

# file | line planted into it | what the refusal says ("" when allowed)
cases=(
  'game/deal.cpp|#include "shell/sdl/sdl_backend.h"|the core is written against'
  'champions/view.cpp|#include "../shell/sdl/sdl_backend.h"|the core is written against'
  'shell/main.cpp|#include "shell/portable/frame.h"|the core is written against'
  'drawing/board.cpp|#  include <SDL.h>|a sdl header'
  'game/deal.cpp|#include <Windows.h>|a windows header'
  'champions/replace.cpp|#include <sys/stat.h>|a posix header'
  'game/deal.cpp|#include <gtest/gtest.h>|a testing header'
  'game/deal.cpp|#include FT_FREETYPE_H|a freetype header'
  'game/deal.cpp|#include SOME_HEADER|an unknown macro'
  'game/deal.cpp|#include "tests/support/pixels.h"|no part of the program'
  'shell/win32/window.cpp|#include <SDL2/SDL.h>|a sdl header'
  'shell/win32/window.cpp|#include "shell/sdl/sdl_backend.h"|through a seam'
  'shell/win32/window.cpp|#include "shell/portable/frame.h"|does not build on the portable'
  'shell/sdl/screen.cpp|#include "shell/win32/window.h"|through a seam'
  'shell/sdl/screen.cpp|#include <windows.h>|a windows header'
  'drawing/win32/gdi.cpp|#include "drawing/software/fonts.h"|through a seam'
  'drawing/software/raster.cpp|#include <X11/Xlib.h>|a x11 header'
  'shell/portable/queue.cpp|#include "shell/headless/headless.h"|portable pieces include no backend'
  'tests/game/deal_test.cpp|#include <SDL.h>|a sdl header'
  'shell/sdl/tests/zoom_test.cpp|#include <windows.h>|a windows header'
  'newfolder/thing.cpp|#include <vector>|in no room'
  'game/deal.cpp|#include "nowhere/thing.h"|in no room'
  'shell/sdl/screen.cpp|#include "drawing/software/surface.h"|'
  'shell/sdl/screen.cpp|#include <wayland-client.h>|'
  'shell/headless/window.cpp|#include "shell/portable/frame.h"|'
  'tests/game/deal_test.cpp|#include "shell/win32/window.h"|'
  'champions/win32/tests/ops_test.cpp|#include <windows.h>|'
  'game/deal.cpp|#include "state.h"|'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r path line want <<<"$entry"
  tree=$scratch/case
  rm -rf "$tree"
  cp -a "$base" "$tree"
  mkdir -p "$tree/$(dirname "$path")"
  printf '%s\n' "$line" >>"$tree/$path"
  out=$(python3 "$layers" check "$tree" 2>&1)
  status=$?
  if [ -z "$want" ]; then
    [ $status -eq 0 ] || fail "$path: '$line' is refused: $out"
  elif [ $status -eq 0 ]; then
    fail "$path: '$line' passes"
  elif [[ $out != *"$path:"*"$want"* ]]; then
    fail "$path: '$line' is refused without its file or reason ('$want'): $out"
  fi
done

# The picture in a document: today's passes, a stale one fails until rewritten.
doc=$scratch/doc.md
printf '%s\n' 'Rooms:' '<!-- layers:begin (tools/layers.py docs --write) -->' 'stale' \
  '<!-- layers:end -->' 'After.' >"$doc"
python3 "$layers" docs "$doc" "$base" 2>/dev/null && fail "a stale picture passes"
python3 "$layers" docs "$doc" --write "$base" || fail "the picture is not written"
python3 "$layers" docs "$doc" "$base" || fail "the rewritten picture fails"
grep -q 'shell_sdl --> drawing_software' "$doc" || fail "the picture lacks an arrow the includes draw"
if grep -q 'shell_win32 --> shell_sdl' "$doc"; then fail "the picture draws an arrow no include draws"; fi
[ "$(head -1 "$doc")" = "Rooms:" ] && [ "$(tail -1 "$doc")" = "After." ] ||
  fail "the text around the picture is not kept"
printf 'no markers\n' >"$scratch/plain.md"
python3 "$layers" docs "$scratch/plain.md" "$base" 2>/dev/null && fail "a document without markers passes"

finish layering
