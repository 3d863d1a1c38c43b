#!/usr/bin/env bash
# The game's logic and drawing code stay free of any window system, font
# engine or system header: only the backend folders may include them. The
# window layer's portable pieces (shell/portable/, its tests included) and
# their headless backend need none either.
set -euo pipefail
cd "$(dirname "$0")/.."

pattern='#[[:space:]]*include[[:space:]]*[<"](SDL|ft2build|freetype|fontconfig|windows\.h|winuser|wingdi|X11)'
files="$(find game champions drawing shell -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \))
$(find shell/portable shell/headless -type f \( -name '*.h' -o -name '*.cpp' \))"
if hits=$(grep -nE "$pattern" $files); then
  echo "platform headers outside the backend folders:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "boundary check: game, champions, drawing, shell, shell/portable and shell/headless include no platform header"
