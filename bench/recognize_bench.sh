#!/usr/bin/env bash
# Recognition benchmark (not a test; CI never runs this).
#   bench/recognize_bench.sh [FILE.dxf]
# Reads the drawing once, then times title-block and BOM recognition over its
# sheets RUNS times and prints the median. The default file is the reader
# benchmark's generated drawing (hundreds of drawings side by side in one
# model space: the worst case for lookups across a sheet).
# Environment: RUNS (default 5), SIZE_MB (default 30), BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SIZE_MB=${SIZE_MB:-30}
BUILD=${BUILD:-build-bench}
FILE=${1:-${TMPDIR:-/tmp}/kovela_bench/dxf_bench_${SIZE_MB}mb.dxf}

source bench/engine_bench_build.sh
engine_bench_build bench_recognize

if [ ! -f "$FILE" ]; then
  mkdir -p "$(dirname "$FILE")"
  /usr/bin/python3 bench/dxf_generate.py "$FILE" --size-mb "$SIZE_MB"
fi
echo "file: $FILE ($(($(stat -c %s "$FILE") / 1048576)) MB)"
/usr/bin/time -v "$BUILD/bin/bench_recognize" "$FILE" "$RUNS" 2>"$BUILD/recognize_time.txt"
grep -E 'Maximum resident' "$BUILD/recognize_time.txt"
