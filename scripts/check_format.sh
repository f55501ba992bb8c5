#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it with the tree's .clang-format.
# Fix with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "clang-format is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -P "$(nproc)" -n 32 "$format" --dry-run --Werror || {
  echo "clang-format: the files above are not formatted (clang-format -i <file>)" >&2
  exit 1
}
