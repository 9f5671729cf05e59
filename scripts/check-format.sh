#!/usr/bin/env bash
# Every C++ source follows the project's .clang-format, new files not yet in git too; prints the
# files that do not and fails. With files given, checks only those.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($#)); then
    files=("$@")
else
    cd "$root"
    mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune \
        -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
clang-format --style="file:$root/.clang-format" --dry-run -Werror "${files[@]}"
echo "format: every source follows .clang-format"
