#!/usr/bin/env bash
# Installs what the game needs, builds the game alone and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh play
cmake --preset play >/dev/null
cmake --build --preset play
# The champions file lives in the directory the game runs in: keep it in the
# player's data directory, the same for every clone.
data="${XDG_DATA_HOME:-$HOME/.local/share}/qo"
mkdir -p "$data"
cd "$data"
exec "$OLDPWD/build/play/qo" "$@"
