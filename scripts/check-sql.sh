#!/usr/bin/env bash
# A statement's text is fb::Sql, which takes run-time text only through its doors; this checks what
# the compiler cannot: that only tests/ and bench/ are compiled with the tests' door
# (CORVANTIS_TEST_DOOR), and that the free report's key to Sql::assembled() is made in
# reports/free/reportsql.cpp alone. With files given, checks only those; --build DIR reads that
# build's compile commands too. See scripts/check-sql.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check-sql.py" "$@"
