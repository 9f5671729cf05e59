#!/usr/bin/env bash
# Builds and runs each fuzz target for a fixed time (CORVANTIS_FUZZ_SECONDS, 30 by default; the statement target twice that, one share per reader) from
# the seed shapes; a crash stops the run with the input that caused it kept in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANTIS_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${CORVANTIS_FUZZ_SECONDS:-30}
"$root/fuzz/build.sh"
corpus="$build/corpus"
rm -rf "$corpus"
"$build/make-seeds" "$corpus/docx_fuzzer" "$corpus/layout_fuzzer"
# The .docx target writes its files here.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
for target in docx_fuzzer layout_fuzzer; do
  mkdir -p "$build/crashes/$target"
  echo "== $target, $seconds s"
  QT_QPA_PLATFORM=offscreen "$build/$target" "$corpus/$target" \
    -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2560 -timeout=60 \
    -artifact_prefix="$build/crashes/$target/" -print_final_stats=1
done
# The template markers start from the texts of the system's own examples.
mkdir -p "$build/crashes/templates_fuzz" "$corpus/templates_fuzz"
cp "$root/fuzz/corpus/templates"/* "$corpus/templates_fuzz/"
echo "== templates_fuzz, $seconds s"
QT_QPA_PLATFORM=offscreen "$build/templates_fuzz" "$corpus/templates_fuzz" \
  -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2560 -timeout=10 \
  -artifact_prefix="$build/crashes/templates_fuzz/" -print_final_stats=1
# The worksheet reader starts from the small workbooks Calc wrote and the hostile ones the tests
# read; FreeXL runs in a child process for each input, so this target runs far fewer inputs a
# second than the others.
mkdir -p "$build/crashes/sheets_fuzzer" "$corpus/sheets_fuzzer"
cp "$root/fuzz/corpus/sheets"/*.xls "$root/tests/data/sheets"/*.xls "$corpus/sheets_fuzzer/"
echo "== sheets_fuzzer, $seconds s"
QT_QPA_PLATFORM=offscreen "$build/sheets_fuzzer" "$corpus/sheets_fuzzer" \
  -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2560 -timeout=150 \
  -artifact_prefix="$build/crashes/sheets_fuzzer/" -print_final_stats=1
# The workbook scanner starts from the same workbooks, each once as a whole file (first byte 0)
# and once as its Workbook stream put into a sound compound file (first byte 1).
mkdir -p "$build/crashes/biffscan_fuzz" "$corpus/biffscan_fuzz"
for file in "$root/fuzz/corpus/sheets"/*.xls "$root/tests/data/sheets"/*.xls; do
  { printf '\000'; cat "$file"; } >"$corpus/biffscan_fuzz/0-$(basename "$file")"
done
for file in "$root/fuzz/corpus/biffscan"/*.bin; do
  { printf '\001'; cat "$file"; } >"$corpus/biffscan_fuzz/1-$(basename "$file")"
done
echo "== biffscan_fuzz, $seconds s"
"$build/biffscan_fuzz" "$corpus/biffscan_fuzz" \
  -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2560 -timeout=30 \
  -artifact_prefix="$build/crashes/biffscan_fuzz/" -print_final_stats=1
# The statement readers start from the test statements, once for each reader and direction
# (the first byte chooses them), and from the inputs that once stopped them.
mkdir -p "$build/crashes/statements_fuzz" "$corpus/statements_fuzz"
cp "$root/fuzz/corpus/statements"/*.bin "$corpus/statements_fuzz/"
for file in "$root/tests/data/bank-statements"/*.xml; do
  for choice in 0 1 2 4 5 6; do
    { printf "\\$(printf '%03o' "$choice")"; cat "$file"; } \
      >"$corpus/statements_fuzz/$choice-$(basename "$file")"
  done
done
echo "== statements_fuzz, $((seconds * 2)) s (both readers)"
QT_QPA_PLATFORM=offscreen "$build/statements_fuzz" "$corpus/statements_fuzz" \
  -max_total_time="$((seconds * 2))" -max_len=1048576 -rss_limit_mb=2560 -timeout=30 \
  -artifact_prefix="$build/crashes/statements_fuzz/" -print_final_stats=1
