# Sourced by run.sh and test.sh. Firebird's embedded engine keeps its lock files in /tmp/firebird,
# which Debian opens only to the firebird group: a user outside it could open no database at all
# ("operating system directive access failed"). Such a user gets a lock folder of their own;
# every process of one database must use the same folder, and the program's children (gbak)
# inherit it.
if [ -z "${FIREBIRD_LOCK:-}" ] && ! { [ -d /tmp/firebird ] && [ -w /tmp/firebird ] && [ -x /tmp/firebird ]; }; then
  export FIREBIRD_LOCK="${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/corvantis-firebird"
  mkdir -p -m 700 "$FIREBIRD_LOCK"
fi
