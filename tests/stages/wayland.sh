#!/usr/bin/env bash
# The real-window test on Wayland: weston nested in a private X server, its
# output at scale 1 and at scale 2, the game on it with WAYLAND_DISPLAY alone
# (shell/sdl/tests/e2e/qo_e2e.cpp --wayland); then full screen on a
# 1920 x 1080 output (shell/sdl/tests/fullscreen/qo_fullscreen_e2e.cpp
# --wayland). Builds the release preset first when it is missing or stale.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/stages/lib.sh

e2e=build/release/shell/sdl/qo-e2e
fullscreen=build/release/shell/sdl/qo-fullscreen-e2e
qo=build/release/qo
if ! command -v weston >/dev/null; then
  echo "wayland: weston is not installed (bash tools/setup.sh test)" >&2
  exit 1
fi
need_release_build
for scale in 1 2; do
  echo "== Wayland, output scale $scale"
  "$e2e" --wayland "$qo" "$scale"
done
echo "== Wayland, full screen on 1920 x 1080"
"$fullscreen" --wayland "$qo" 1920x1080
