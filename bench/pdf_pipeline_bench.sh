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

source bench/pdf_bench_setup.sh
PDF_BENCH_TARGETS=kovela_core pdf_bench_setup pdf_pipeline_bench pdftotext
CORE="$BUILD/bin/kovela_core"

report() {  # label, pages, then the four medians
  awk -v l="$1" -v n="$2" -v a="$3" -v ac="$4" -v b="$5" -v bc="$6" 'BEGIN {
    printf "%s (%d pages): kovela_core parse %.3f / %.3f s, pdftotext -bbox-layout %.3f / %.3f s: %.2fx / %.2fx (goal <= 5x)\n",
           l, n, a, ac, b, bc, b > 0 ? a / b : 0, bc > 0 ? ac / bc : 0 }'
}
echo "medians of $RUNS runs; wall / cpu seconds"
read -r a ac b bc < <(compare_runs "$CORE" parse "$VEC" -o "$WORK/out/r.json" --format json --bom -- \
                          pdftotext -bbox-layout "$VEC" "$WORK/out/words.html")
report "drawing" "$PAGES" "$a" "$ac" "$b" "$bc"
read -r a ac b bc < <(compare_runs "$CORE" parse "$BIG" -o "$WORK/out/r.json" --format json --bom -- \
                          pdftotext -bbox-layout "$BIG" "$WORK/out/words.html")
report "drawing" "$SCALE_PAGES" "$a" "$ac" "$b" "$bc"
