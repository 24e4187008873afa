#!/usr/bin/env bash
# Checks the C++ files a change touched against the tree's .clang-format (clang-format 14): one
# line for each file that differs, and status 1 when any does.
# Usage: scripts/format_check.sh [BASE]   (default: where HEAD left origin/main, else HEAD~1;
# files changed since BASE, committed or not, are checked)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "format_check.sh: no clang-format; formatting not checked" >&2
    exit 0
fi
base=${1:-}
if [ -z "$base" ]; then
    base=$(git merge-base HEAD origin/main 2>/dev/null || true)
    [ -n "$base" ] && [ "$base" != "$(git rev-parse HEAD)" ] || base=$(git rev-parse -q --verify HEAD~1 || true)
fi
[ -n "$base" ] || { echo "format_check.sh: no earlier commit to compare with" >&2; exit 0; }
mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' | sort -u)
status=0
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "format_check.sh: $f differs from .clang-format (clang-format -i $f)" >&2
        status=1
    fi
done
echo "format_check.sh: ${#files[@]} changed C++ files since $(git rev-parse --short "$base") checked" >&2
exit $status
