#!/usr/bin/env bash
# Recognition cost per MB for both sheet layouts of the generated drawing (not
# a test; CI never runs this): sheets in rows of 20 and all sheets in one row,
# at 30, 60, 120 and 240 MB. A cost per MB that stays flat across the sizes is
# what a two-dimensional index buys; lookups by one coordinate grow with the
# sheets that share a row or a column.
#   bench/recognize_layouts.sh
# Environment: RUNS (default 3), SIZES (default "30 60 120 240"), BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
SIZES=${SIZES:-30 60 120 240}
BUILD=${BUILD:-build-bench}
DIR=${TMPDIR:-/tmp}/kovela_bench

source bench/engine_bench_build.sh
engine_bench_build bench_recognize
mkdir -p "$DIR"

printf "%-8s %6s %8s %12s %10s\n" layout MB texts median_s ms_per_MB
for layout in rows onerow; do
  columns=20
  [ "$layout" = onerow ] && columns=0
  for mb in $SIZES; do
    file="$DIR/${layout}_${mb}.dxf"
    [ -f "$file" ] || /usr/bin/python3 bench/dxf_generate.py "$file" --size-mb "$mb" --columns "$columns" >/dev/null
    out=$("$BUILD/bin/bench_recognize" "$file" "$RUNS")
    median=$(sed -n 's/^recognition median \([0-9.]*\) s.*/\1/p' <<<"$out")
    real_mb=$(( $(stat -c %s "$file") / 1048576 ))
    texts=$(sed -n 's/^sheets [0-9]* texts \([0-9]*\).*/\1/p' <<<"$out")
    printf '%-8s %6s %8s %12s %10.1f\n' "$layout" "$real_mb" "$texts" "$median" \
      "$(/usr/bin/python3 -c "print($median * 1000 / $real_mb)")"
  done
done
