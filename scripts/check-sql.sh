#!/usr/bin/env bash
# Fails when SQL text is joined from anything but string literals and BoundSql (a value turned
# into text would reach the statement); scripts/check-sql.allow names the few statements that join
# the program's own names. With files given, checks only those. See scripts/check-sql.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check-sql.py" "$@"
