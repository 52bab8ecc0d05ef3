#!/usr/bin/env bash
# Checks the layout of the C++ lines changed since BASE (default HEAD~1, the
# previous landed commit) against .clang-format. Untouched lines are not
# checked, so old files do not fail on lines nobody changed.
# Usage: scripts/check-format.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH=/usr/bin:/bin:$PATH
BASE=${1:-HEAD~1}
if ! git rev-parse -q --verify "$BASE^{commit}" >/dev/null; then
  echo "check-format: no commit $BASE to compare with; nothing to check"
  exit 0
fi
set +e
diff=$(git clang-format --binary clang-format --extensions cpp,h --diff "$BASE" 2>&1)
status=$?
set -e
case "$diff" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "check-format: changed lines since $BASE are formatted"
    exit 0 ;;
esac
echo "$diff"
echo "check-format: the lines above differ from .clang-format (fix with: git clang-format $BASE)" >&2
exit $(( status == 0 ? 1 : status ))
