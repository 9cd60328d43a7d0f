#!/usr/bin/env bash
# PDF pipeline benchmarks (not a test; CI never runs this). Needs poppler-utils
# (pdftotext, pdftoppm) installed by hand.
#   bench/pdf_bench.sh
# (a) text boxes of a multi-page drawing vs pdftotext -bbox-layout   goal: within 1.3x
# (b) rendering every page at 144 dpi vs pdftoppm -r 144 -png        goal: within 1.2x
# (c) OCR: seconds per A3 page whose title block is only an image
# Environment: RUNS (default 5), PAGES (default 20), BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
PAGES=${PAGES:-20}
BUILD=${BUILD:-build-bench}
WORK=${TMPDIR:-/tmp}/kovela_bench_pdf
command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null || {
  echo "pdf_bench: install poppler-utils first" >&2; exit 1; }

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVELA_BUILD_CLIENT=OFF \
      -DKOVELA_BUILD_TESTS=OFF -DKOVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target bench_pdf >/dev/null
B="$BUILD/bin/bench_pdf"

mkdir -p "$WORK"
VEC="$WORK/drawings_${PAGES}p.pdf"
SCAN="$WORK/scan_a3.pdf"
[ -f "$VEC" ] || "$B" make "$VEC" "$PAGES"
[ -f "$SCAN" ] || "$B" make-scan "$SCAN" 1
echo "file: $VEC ($PAGES A3 pages, $("$B" text "$VEC"))"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Runs a command N times after a fresh output folder; prints "median_wall_s median_cpu_s"
# (CPU = user + system from /usr/bin/time -v, the fairer figure on a busy machine).
measure() {
  local runs=$1; shift
  local times=() cpus=() log
  log=$(mktemp)
  for _ in $(seq "$runs"); do
    rm -rf "$WORK/out"; mkdir -p "$WORK/out"
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1e9}')")
    cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$log")")
  done
  rm -f "$log"
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

read -r t_txt c_txt < <(measure "$RUNS" "$B" text "$VEC")
read -r t_ptt c_ptt < <(measure "$RUNS" pdftotext -bbox-layout "$VEC" "$WORK/out/words.html")
read -r t_ren c_ren < <(measure "$RUNS" "$B" render "$VEC" "$WORK/out")
read -r t_ppm c_ppm < <(measure "$RUNS" pdftoppm -r 144 -png "$VEC" "$WORK/out/page")
echo "medians of $RUNS runs; wall / cpu seconds"
awk -v a="$t_txt" -v ac="$c_txt" -v b="$t_ptt" -v bc="$c_ptt" -v r="$t_ren" -v rc="$c_ren" -v p="$t_ppm" -v pc="$c_ppm" '
function ratio(x, y) { return y > 0 ? x / y : 0 }
BEGIN {
  printf "(a) text boxes %.3f / %.3f s, pdftotext -bbox-layout %.3f / %.3f s: %.2fx / %.2fx (goal <= 1.3x)\n", a, ac, b, bc, ratio(a, b), ratio(ac, bc)
  printf "(b) render %.3f / %.3f s, pdftoppm -r 144 -png %.3f / %.3f s: %.2fx / %.2fx (goal <= 1.2x)\n", r, rc, p, pc, ratio(r, p), ratio(rc, pc)
}'
echo -n "(c) OCR: "; "$B" ocr "$SCAN"
