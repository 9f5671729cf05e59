#!/usr/bin/env bash
# Installs what is missing, builds, creates the default database when it is missing and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANTIS_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" corvantis corvantis-db
. "$root/scripts/firebird-lock.sh"

data=${XDG_DATA_HOME:-$HOME/.local/share}/Corvantis
db="$data/DB/TOLMERA.GDB"
mkdir -p "$data/DB" "$data/DB_D"
[ -f "$db" ] || "$build/database/tools/corvantis-db" create "$db"
if [ -f "$data/DB_D/TOLMERAFREE.GDB" ]; then
  "$build/database/tools/corvantis-db" fill-dictionary "$data/DB_D/TOLMERAFREE.GDB"
else
  "$build/database/tools/corvantis-db" create-dictionary "$data/DB_D/TOLMERAFREE.GDB"
fi
exec "$build/app/corvantis" "$@"
