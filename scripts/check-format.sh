#!/usr/bin/env bash
# Checks every C++ file of the tree against .clang-format.
# Usage: scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH=/usr/bin:/bin:$PATH
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "$out" | grep -E '^[^ ].*: (error|warning):' | cut -d: -f1 | sort -u
  echo "check-format: the files above differ from .clang-format (fix with: clang-format -i FILE)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files are formatted"
