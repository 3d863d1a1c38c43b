#!/usr/bin/env bash
# The layering of the project's rooms (tools/layers.py holds the rooms and
# their rules): the core includes no backend, no backend includes another's
# but through a seam it names, system headers only in the backend folders
# that name them; and docs/architecture.md draws today's rooms and arrows.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 tools/layers.py check
python3 tools/layers.py docs docs/architecture.md
echo "layering check: every include follows the rooms of tools/layers.py; docs/architecture.md draws them"
