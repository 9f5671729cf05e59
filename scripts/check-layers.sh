#!/usr/bin/env bash
# Layers point down, by the layer table of docs/design-guide.md: every header each object file of
# the build included, as the compiler recorded it. Takes the build folder (default: build/ or
# $CORVANTIS_BUILD_DIR), built first. See scripts/check-layers.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check-layers.py" "$@"
