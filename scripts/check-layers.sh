#!/usr/bin/env bash
# Layers point down: each source folder includes only the folders below it in the layer table of
# the design guide (app/ may include everything). With files given, checks only those. See
# scripts/check-layers.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check-layers.py" "$@"
