#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan) in build-fuzz/ and runs each for the
# given seconds (default 60) from its seed corpus, with a time limit per input.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${CORVANTIS_FUZZ_DIR:-$root/build-fuzz}
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "${CORVANTIS_JOBS:-$(nproc)}"
for target in templates; do
    work=$(mktemp -d)
    cp "$root/fuzz/corpus/$target"/* "$work/"
    QT_QPA_PLATFORM=offscreen "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$build/${target}-" "$work"
    rm -rf "$work"
done
