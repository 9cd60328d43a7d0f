#!/usr/bin/env bash
# PDF pipeline benchmarks (not a test; CI never runs this). Needs poppler-utils
# (pdftotext, pdftoppm) installed by hand.
#   bench/pdf_bench.sh
# (a) text boxes of a multi-page drawing vs pdftotext -bbox-layout   goal: within 1.3x
#     and the same on a 100-page version of the drawing, so that the cost per
#     page shows apart from start-up, with the engine's own CPU split
# (b) rendering every page at 144 dpi vs pdftoppm -r 144 -png        goal: within 1.2x
# (c) OCR: seconds per A3 page whose title block is only an image
# (d) OCR: seconds per whole-page A3 scan (title block and BOM read cell by cell),
#     the OCR worker's start-up (model load) included once; KOVELA_NODE=/none
#     measures the tesseract fallback
# Environment: RUNS (default 5), PAGES (default 20), SCALE_PAGES (default 100),
# BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/pdf_bench_setup.sh
PDF_BENCH_TARGETS=bench_pdf_text pdf_bench_setup pdf_bench pdftotext pdftoppm
T="$BUILD/bin/bench_pdf_text"

SCAN="$WORK/scan_a3.pdf"
A3SCAN="$WORK/scan_a3_200dpi.pdf"
[ -f "$SCAN" ] || "$B" make-scan "$SCAN" 1
[ -f "$A3SCAN" ] || "$B" make-a3-scan "$A3SCAN" 3 200
echo "file: $VEC ($PAGES A3 pages, $("$T" text "$VEC"))"
echo "scale file: $BIG ($SCALE_PAGES A3 pages, $("$T" text "$BIG"))"

read -r t_txt c_txt t_ptt c_ptt < <(compare_runs "$T" text "$VEC" -- pdftotext -bbox-layout "$VEC" "$WORK/out/words.html")
read -r t_big c_big t_bigp c_bigp < <(compare_runs "$T" text "$BIG" -- pdftotext -bbox-layout "$BIG" "$WORK/out/words.html")
read -r t_ren c_ren t_ppm c_ppm < <(compare_runs "$B" render "$VEC" "$WORK/out" -- pdftoppm -r 144 -png "$VEC" "$WORK/out/page")
echo "medians of $RUNS runs; wall / cpu seconds"
awk -v a="$t_txt" -v ac="$c_txt" -v b="$t_ptt" -v bc="$c_ptt" -v r="$t_ren" -v rc="$c_ren" -v p="$t_ppm" -v pc="$c_ppm" \
    -v g="$t_big" -v gc="$c_big" -v h="$t_bigp" -v hc="$c_bigp" -v n="$PAGES" -v m="$SCALE_PAGES" '
function ratio(x, y) { return y > 0 ? x / y : 0 }
function perPage(x, y) { return m > n ? 1000 * (x - y) / (m - n) : 0 }
BEGIN {
  printf "(a) text boxes %.3f / %.3f s, pdftotext -bbox-layout %.3f / %.3f s: %.2fx / %.2fx (goal <= 1.3x)\n", a, ac, b, bc, ratio(a, b), ratio(ac, bc)
  printf "    %d pages: text boxes %.3f / %.3f s, pdftotext -bbox-layout %.3f / %.3f s: %.2fx / %.2fx\n", m, g, gc, h, hc, ratio(g, h), ratio(gc, hc)
  printf "    per further page: text boxes %.2f / %.2f ms, pdftotext -bbox-layout %.2f / %.2f ms\n", perPage(g, a), perPage(gc, ac), perPage(h, b), perPage(hc, bc)
  printf "(b) render %.3f / %.3f s, pdftoppm -r 144 -png %.3f / %.3f s: %.2fx / %.2fx (goal <= 1.2x)\n", r, rc, p, pc, ratio(r, p), ratio(rc, pc)
}'
echo "    text path split, $PAGES pages: $("$T" split "$VEC")"
echo "    text path split, $SCALE_PAGES pages: $("$T" split "$BIG")"
echo -n "(c) OCR: "; "$B" ocr "$SCAN"
echo -n "(d) OCR of whole A3 scans at 200 dpi, cell by cell (goal <= 1.5 s per page): "; "$B" ocr "$A3SCAN"
