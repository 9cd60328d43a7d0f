#!/usr/bin/env bash
# The whole PDF pipeline on vector drawings (not a test; CI never runs this).
# Needs poppler-utils (pdftotext) installed by hand.
#   bench/pdf_pipeline_bench.sh
# kovela_core parse of a multi-page A3 drawing (text, rules from the pages'
# paths, recognition, the JSON result) vs pdftotext -bbox-layout on the same
# file: goal within 5x. The same on a 100-page version shows the cost per
# page apart from start-up.
# Environment: RUNS (default 5), PAGES (default 20), SCALE_PAGES (default 100),
# BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
PAGES=${PAGES:-20}
SCALE_PAGES=${SCALE_PAGES:-100}
BUILD=${BUILD:-build-bench}
WORK=${TMPDIR:-/tmp}/kovela_bench_pdf
command -v pdftotext >/dev/null || { echo "pdf_pipeline_bench: install poppler-utils first" >&2; exit 1; }

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVELA_BUILD_CLIENT=OFF \
      -DKOVELA_BUILD_TESTS=OFF -DKOVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target bench_pdf kovela_core >/dev/null
B="$BUILD/bin/bench_pdf"
CORE="$BUILD/bin/kovela_core"

mkdir -p "$WORK"
VEC="$WORK/drawings_${PAGES}p.pdf"
BIG="$WORK/drawings_${SCALE_PAGES}p.pdf"
[ -f "$VEC" ] || "$B" make "$VEC" "$PAGES"
[ -f "$BIG" ] || "$B" make "$BIG" "$SCALE_PAGES"

run() {
  /usr/bin/python3 bench/compare_runs.py "$RUNS" "$WORK/out" "$@"
}
report() {  # label, pages, then the four medians
  awk -v l="$1" -v n="$2" -v a="$3" -v ac="$4" -v b="$5" -v bc="$6" 'BEGIN {
    printf "%s (%d pages): kovela_core parse %.3f / %.3f s, pdftotext -bbox-layout %.3f / %.3f s: %.2fx / %.2fx (goal <= 5x)\n",
           l, n, a, ac, b, bc, b > 0 ? a / b : 0, bc > 0 ? ac / bc : 0 }'
}
echo "medians of $RUNS runs; wall / cpu seconds"
read -r a ac b bc < <(run "$CORE" parse "$VEC" -o "$WORK/out/r.json" --format json --bom -- \
                          pdftotext -bbox-layout "$VEC" "$WORK/out/words.html")
report "drawing" "$PAGES" "$a" "$ac" "$b" "$bc"
read -r a ac b bc < <(run "$CORE" parse "$BIG" -o "$WORK/out/r.json" --format json --bom -- \
                          pdftotext -bbox-layout "$BIG" "$WORK/out/words.html")
report "drawing" "$SCALE_PAGES" "$a" "$ac" "$b" "$bc"
