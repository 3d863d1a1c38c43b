#!/usr/bin/env bash
# Sets everything up, builds Qo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/qo ]; then
  exec build/release/qo
fi
# Until the window exists: the board of seed 0 at the little level.
exec build/release/tools/qo-deal 0 0
