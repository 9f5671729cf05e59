#!/usr/bin/env bash
# Layers point down: platform/ knows no subsystem, and the document engine knows no journal,
# payments or reference lists. Prints every include that breaks this and fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fail=0
check() { # folder, pattern of forbidden include roots
    local hits
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($2)/" "$1" --include='*.h' --include='*.cpp' || true)
    if [ -n "$hits" ]; then
        echo "$1/ must not include $2:" >&2
        echo "$hits" >&2
        fail=1
    fi
}
check platform 'core|database|reference|documents|journal|payments|reports'
check documents 'journal|payments|reference'
[ "$fail" = 0 ] && echo "layers: platform/ and documents/ point down"
exit "$fail"
