#!/usr/bin/env bash
# Installs what the game needs, builds the game alone and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh play
cmake --preset play >/dev/null
cmake --build --preset play
# The champions file lives in the directory the game runs in: keep it in the
# player's data directory, the same for every clone and for the installed
# game (an unset, empty or relative XDG_DATA_HOME means the default).
case "${XDG_DATA_HOME:-}" in
  /*) data="$XDG_DATA_HOME/qo" ;;
  *) data="$HOME/.local/share/qo" ;;
esac
mkdir -p "$data"
cd "$data"
exec "$OLDPWD/build/play/qo" "$@"
