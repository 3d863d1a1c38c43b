#!/usr/bin/env bash
# Installs what the browser build needs, builds the game for the browser
# (build/web/: the page, the game, its manifest, icons and service worker)
# and serves it on this machine only: open the address it prints.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh web
cmake --workflow --preset web
exec python3 tools/web-serve.py build/web "${QO_WEB_PORT:-8000}"
