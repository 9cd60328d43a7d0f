# Sourced by the PDF benchmarks (from the repository's root): their settings,
# the drawing generator bench_pdf, and the vector drawings of $PAGES and
# $SCALE_PAGES A3 pages ($VEC, $BIG), made once and kept in $WORK.
# Environment: RUNS (default 5), PAGES (default 20), SCALE_PAGES (default 100),
# BUILD (default build-bench).
source bench/engine_bench_build.sh

RUNS=${RUNS:-5}
PAGES=${PAGES:-20}
SCALE_PAGES=${SCALE_PAGES:-100}
WORK=${TMPDIR:-/tmp}/kovela_bench_pdf
B="$BUILD/bin/bench_pdf"
VEC="$WORK/drawings_${PAGES}p.pdf"
BIG="$WORK/drawings_${SCALE_PAGES}p.pdf"

# compare_runs PROGRAM ARGS... -- OTHER ARGS...: medians of $RUNS runs of each,
# "wall cpu wall cpu" (bench/compare_runs.py), outputs under $WORK/out.
compare_runs() {
  /usr/bin/python3 bench/compare_runs.py "$RUNS" "$WORK/out" "$@"
}

# pdf_bench_setup NAME TOOL... : refuses to run without the poppler-utils
# tools named, builds bench_pdf and the further targets in PDF_BENCH_TARGETS,
# then makes the drawings.
pdf_bench_setup() {
  local name=$1; shift
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: install poppler-utils first" >&2; exit 1; }
  done
  engine_bench_build bench_pdf ${PDF_BENCH_TARGETS:-}
  mkdir -p "$WORK"
  [ -f "$VEC" ] || "$B" make "$VEC" "$PAGES"
  [ -f "$BIG" ] || "$B" make "$BIG" "$SCALE_PAGES"
}
