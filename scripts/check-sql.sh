#!/usr/bin/env bash
# A statement's text is fb::Sql, checked by the compiler; this holds the two doors that let run-time
# text in to their places (Sql::assembled() to the free report's builder, SqlTestDoor to tests/ and
# bench/). With files given, checks only those. See scripts/check-sql.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check-sql.py" "$@"
