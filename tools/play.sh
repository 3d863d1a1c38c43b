#!/usr/bin/env bash
# Sets everything up, builds Qo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
# The champions file lives in the directory the game runs in: keep it in the
# player's data directory, the same for every clone.
data="${XDG_DATA_HOME:-$HOME/.local/share}/qo"
mkdir -p "$data"
cd "$data"
exec "$OLDPWD/build/release/qo"
