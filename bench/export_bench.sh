#!/usr/bin/env bash
# Export writer benchmark (not a test; CI never runs this).
#   bench/export_bench.sh
# Writes RECORDS records with BOM_ROWS BOM rows each in every format, RUNS
# times, and prints the median writer time and the median peak memory.
# Environment: RECORDS (default 20000), BOM_ROWS (default 10), RUNS (default 5),
# BUILD (build folder, default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RECORDS=${RECORDS:-20000}
BOM_ROWS=${BOM_ROWS:-10}
RUNS=${RUNS:-5}
BUILD=${BUILD:-build-bench}

source bench/engine_bench_build.sh
engine_bench_build bench_export

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

echo "records: $RECORDS, BOM rows per record: $BOM_ROWS, runs: $RUNS"
printf '%-8s %14s %14s %12s\n' format "writer ms" "peak RSS MB" "file MB"
for format in excel csv json sqlite; do
  case $format in excel) ext=xlsx;; csv) ext=csv;; json) ext=json;; sqlite) ext=db;; esac
  times=() ; rss=()
  for _ in $(seq "$RUNS"); do
    t=$( { /usr/bin/time -v "$BUILD/bin/bench_export" "$format" "$out/r.$ext" "$RECORDS" "$BOM_ROWS" \
           2> "$out/time.txt"; } )
    times+=("$t")
    rss+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time.txt")")
  done
  size=$(du -cm "$out"/r* | tail -1 | cut -f1)
  printf '%-8s %14s %14s %12s\n' "$format" \
    "$(printf '%s\n' "${times[@]}" | median)" \
    "$(printf '%s\n' "${rss[@]}" | median | awk '{printf "%.0f", $1/1024}')" "$size"
  rm -f "$out"/r*
done
