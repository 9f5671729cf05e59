#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (with a Firebird server on 127.0.0.1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANTIS_BUILD_DIR:-$root/build}
"$root/scripts/check-sql.sh"
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
. "$root/scripts/firebird-lock.sh"

# The server's SYSDBA gets a password made for this run; the tests read it from the setting.
export CORVANTIS_DB_PASSWORD=${CORVANTIS_DB_PASSWORD:-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')}
export CORVANTIS_TEST_SERVER=127.0.0.1
"$root/scripts/fbserver.sh" start
trap '"$root/scripts/fbserver.sh" stop' EXIT

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# Again as on the offices' Latvian machines (a comma for the decimal point); LibreOffice's own
# conversions are left out of this run, they take the most time and are not ours.
LC_ALL=lv_LV.UTF-8 ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -E '^WordOffice\.'

# The readers of outside files under libFuzzer (clang, ASan, UBSan), a fixed short time each.
"$root/fuzz/run.sh"
