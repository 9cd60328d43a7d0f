#!/usr/bin/env bash
# DWG reading without a converter (not a test; CI never runs this).
#   bench/dwg_bench.sh [FOLDER]
# (a) preview texts and records of drawings saved both as DWG and as DXF
#     (every NAME.dwg in FOLDER with a NAME.dxf beside it, e.g. real AutoCAD
#     sample drawings R14..2018, fetched by hand; and our DWG fixtures with
#     their DXF sources; records field for field, title block and bill of
#     materials), and the per-file time of the worker path against
#     the DXF path, the worker's start paid once            goal: >= 95 % texts
# (b) a short fuzz of the DWG path: mutated copies of the DWGs read through the
#     worker as the engine reads them, outcomes and crashes counted
# Environment: RUNS (default 5), FUZZ (default 300 files), SEED (default 1),
# BUILD (default build-bench); DXF2DWG, the path of a dxf2dwg built by hand,
# adds the reader benchmark's generated drawing (SIZE_MB, default 5) saved
# as DWG R2000. The worker's packages must be installed (scripts/install-deps).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
FUZZ=${FUZZ:-300}
SEED=${SEED:-1}
source bench/engine_bench_build.sh
engine_bench_build bench_dwg
B="$BUILD/bin/bench_dwg"

pairs=()
if [ -n "${1:-}" ]; then
  for dwg in "$1"/*.dwg; do
    [ -f "${dwg%.dwg}.dxf" ] && pairs+=("$dwg" "${dwg%.dwg}.dxf")
  done
fi
if [ -n "${DXF2DWG:-}" ]; then
  BIG=${TMPDIR:-/tmp}/kovela_bench/dwg_bench_${SIZE_MB:-5}mb
  mkdir -p "$(dirname "$BIG")"
  [ -f "$BIG.dxf" ] || /usr/bin/python3 bench/dxf_generate.py "$BIG.dxf" --size-mb "${SIZE_MB:-5}" >/dev/null
  [ -f "$BIG.dwg" ] || "$DXF2DWG" -y -o "$BIG.dwg" "$BIG.dxf" >/dev/null 2>&1
  pairs+=("$BIG.dwg" "$BIG.dxf")
fi
F=tests/fixtures
pairs+=("$F/dwg/six_sheets_r2000_gbk.dwg" "$F/dxf/ezdxf_six_sheets_r2000_gbk.dxf"
        "$F/dwg/layouts_r2000_gbk.dwg" "$F/dxf/ezdxf_layouts_r2000_gbk.dxf"
        "$F/dwg/sample_part_r2000_gbk.dwg" "$F/dxf/sample_part_r2000_gbk.dxf")

echo "== (a) DWG through the worker against the same drawing as DXF, median of $RUNS runs"
"$B" compare "$RUNS" "${pairs[@]}"

echo "== (b) fuzz: $FUZZ mutated files, seed $SEED"
seeds=()
for ((i = 0; i < ${#pairs[@]}; i += 2)); do seeds+=("${pairs[i]}"); done
status=0
"$B" fuzz "$FUZZ" "$SEED" "${seeds[@]}" || status=$?
echo "bench_dwg fuzz exit status: $status (non-zero: the engine side crashed)"
