#!/usr/bin/env bash
# Every C++ file of the project follows .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

files=$(git ls-files '*.h' '*.cpp')
clang-format --dry-run --Werror $files
echo "format check: $(echo "$files" | wc -l) files follow .clang-format"
