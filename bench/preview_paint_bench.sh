#!/bin/sh
# Builds and runs the preview paint benchmark offscreen, five times, then once
# under /usr/bin/time for peak memory. Usage: bench/preview_paint_bench.sh [build folder] [entities]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
count=${2:-200000}
cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_preview_paint
for i in 1 2 3 4 5; do
  echo "== run $i"
  QT_QPA_PLATFORM=offscreen "$build/bin/bench_preview_paint" "$count"
done
QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$build/bin/bench_preview_paint" "$count" 2>&1 | grep -E "Maximum resident|Elapsed"
