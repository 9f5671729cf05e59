#!/usr/bin/env bash
# Configures and builds into build/ (or $CORVANTIS_BUILD_DIR). With target names, builds only those
# (the program and the database tool for a first start); without, everything with tests and benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANTIS_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${CORVANTIS_JOBS:-$(nproc)}" "${targets[@]}"
