#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format asks for.
#   FIX=1   rewrite the files instead of checking them
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ -n "${FIX:-}" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "check-format: ${#files[@]} files formatted as .clang-format asks"
fi
