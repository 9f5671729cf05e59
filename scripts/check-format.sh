#!/usr/bin/env bash
# Every C++ source follows the project's .clang-format; prints the files that do not and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: every source follows .clang-format"
