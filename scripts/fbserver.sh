#!/usr/bin/env bash
# Starts or stops a Firebird server on 127.0.0.1 for the tests that need two workstations.
# start: gives SYSDBA the password in $CORVANTIS_DB_PASSWORD (through the embedded engine) and
# serves localhost; stop: ends it.
set -euo pipefail
pidfile=${TMPDIR:-/tmp}/corvantis-fbserver.pid
security=/var/lib/firebird/3.0/system/security3.fdb

case "${1:-}" in
start)
  [ -n "${CORVANTIS_DB_PASSWORD:-}" ] || { echo "CORVANTIS_DB_PASSWORD is not set" >&2; exit 1; }
  [ -x /usr/sbin/firebird ] || { echo "no Firebird server installed" >&2; exit 1; }
  # A server left from an earlier run knows another password: start afresh.
  "$0" stop
  # The password travels on isql's standard input, never on a command line.
  printf "ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$CORVANTIS_DB_PASSWORD" |
    isql-fb -q -user SYSDBA "$security" >/dev/null
  /usr/sbin/firebird >/dev/null 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 50); do
    (echo > /dev/tcp/127.0.0.1/3050) 2>/dev/null && exit 0
    sleep 0.2
  done
  echo "the Firebird server did not start" >&2
  exit 1
  ;;
stop)
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$pidfile"
  fi
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
