#!/bin/sh
# Click-to-picture benchmark of the preview, engine and client together, on
# generated 6-sheet drawings near -2.5e7 (15,000 and 200,000 entities) and the
# 15,000-entity one at the origin. Usage: bench/preview_click_bench.sh [build folder]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_preview_click kovela_core
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
/usr/bin/python3 "$here/dxf_generate_sheets.py" "$data/sheets15k.dxf"
/usr/bin/python3 "$here/dxf_generate_sheets.py" "$data/sheets15k-origin.dxf" --origin 0
/usr/bin/python3 "$here/dxf_generate_sheets.py" "$data/sheets200k.dxf" --entities 200000
for f in sheets15k sheets15k-origin sheets200k; do
  QT_QPA_PLATFORM=offscreen "$build/bin/bench_preview_click" "$build/bin/kovela_core" "$data/$f.dxf" 5
done
