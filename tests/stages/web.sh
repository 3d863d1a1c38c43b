#!/usr/bin/env bash
# The browser build and its tests: builds the bundle (cmake --workflow
# --preset web), then plays it in Debian's headless chromium against the
# native game's pictures (tests/web/test_web.py, with qo-deal, qo-snapshot
# and qo-champions from the release build, configured when missing and
# brought up to date).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

nice -n 5 cmake --workflow --preset web >/dev/null  # (a build: below the tests beside it)

# The glyphs the page starts with, from the table made at build time, are
# FreeType's: the tool built with the table dumps the same metrics and
# pixels as the tool without it, and fails if it had to render any.
glyphs=build/web/shell/sdl/web
dumps=$(mktemp -d /tmp/qo-web-glyphs.XXXXXX)
remove_dumps() { rm -rf "$dumps"; }
on_exit remove_dumps
node --no-experimental-fetch "$glyphs/qo-glyphs.js" dump >"$dumps/freetype.txt"
node --no-experimental-fetch "$glyphs/qo-glyphs-baked.js" dump >"$dumps/table.txt"
if ! cmp -s "$dumps/freetype.txt" "$dumps/table.txt"; then
  diff -u "$dumps/freetype.txt" "$dumps/table.txt" | head -40 || true
  echo "FAIL: the glyph table differs from FreeType's glyphs (above: - FreeType, + table)"
  exit 1
fi
echo "glyph table: $(grep -c "^ '" "$dumps/table.txt") glyphs as FreeType renders them"
release_build qo-deal qo-snapshot qo-champions
# Debian's python3, which has python3-websocket.
/usr/bin/python3 tests/web/test_web.py build/web build/release/tools
