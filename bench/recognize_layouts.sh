#!/usr/bin/env bash
# Recognition cost per MB for both sheet layouts of the generated drawing (not
# a test; CI never runs this): sheets in rows of 20 and all sheets in one row,
# at 30, 60, 120 and 240 MB. A cost per MB that stays flat across the sizes is
# what a two-dimensional index buys; lookups by one coordinate grow with the
# sheets that share a row or a column. Beside recognition alone, the whole
# parse (kovela_core parse to JSON: reading, recognition, export) per MB and
# its peak memory as a multiple of the file's size.
#   bench/recognize_layouts.sh
# Environment: RUNS (default 3), SIZES (default "30 60 120 240"), BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
SIZES=${SIZES:-30 60 120 240}
BUILD=${BUILD:-build-bench}
DIR=${TMPDIR:-/tmp}/kovela_bench

source bench/engine_bench_build.sh
engine_bench_build bench_recognize kovela_core
mkdir -p "$DIR"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Median wall seconds and peak resident KB of RUNS whole parses of $1.
parse_runs() {
  local walls=() peaks=() log out
  log=$(mktemp) out=$(mktemp --suffix=.json)
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%e %M' -o "$log" "$BUILD/bin/kovela_core" parse "$1" -o "$out" --format json --bom >/dev/null 2>&1
    read -r w p <"$log"
    walls+=("$w") peaks+=("$p")
  done
  rm -f "$log" "$out"
  echo "$(printf '%s\n' "${walls[@]}" | median) $(printf '%s\n' "${peaks[@]}" | median)"
}

printf "%-8s %6s %8s %8s %12s %10s %10s %10s %7s\n" layout MB texts records recog_s recog_ms/MB parse_s parse_ms/MB peak_x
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
    records=$(sed -n 's/.* records \([0-9]*\).*/\1/p' <<<"$out")
    read -r parse_s peak_kb < <(parse_runs "$file")
    printf '%-8s %6s %8s %8s %12s %10.1f %10s %10.1f %7.2f\n' "$layout" "$real_mb" "$texts" "$records" "$median" \
      "$(/usr/bin/python3 -c "print($median * 1000 / $real_mb)")" "$parse_s" \
      "$(/usr/bin/python3 -c "print($parse_s * 1000 / $real_mb)")" \
      "$(/usr/bin/python3 -c "print($peak_kb * 1024 / $(stat -c %s "$file"))")"
  done
done
