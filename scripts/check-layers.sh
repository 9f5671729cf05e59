#!/usr/bin/env bash
# Layers point down: each source folder includes only the folders below it in the layer table of
# the design guide (app/, the shell on top, may include everything). Prints every include that
# breaks this and fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ours='platform|database|core|documents|reference|journal|payments|reports|app'
fail=0
check() { # folder, the folders it may include besides itself
    local allowed="$1|$2" hits
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($ours)/" "$1" \
               --include='*.h' --include='*.cpp' \
           | grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)/" || true)
    if [ -n "$hits" ]; then
        echo "$1/ may include only $2:" >&2
        echo "$hits" >&2
        fail=1
    fi
}
check platform '-'
check database 'platform'
check core 'platform|database'
check documents 'core|platform'
check reference 'core|documents|platform|database'
check journal 'reference|documents|core|platform|database'
check payments 'reference|documents|core|platform|database'
check reports 'journal|payments|reference|documents|core|platform|database'
[ "$fail" = 0 ] && echo "layers: every folder includes only the layers below it"
exit "$fail"
