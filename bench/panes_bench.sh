#!/bin/sh
# Builds and runs the client panes benchmark offscreen, five times; prints each run
# and the peak memory of the last one. Usage: bench/panes_bench.sh [build folder]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_panes
for i in 1 2 3 4 5; do
  echo "== run $i"
  QT_QPA_PLATFORM=offscreen "$build/bin/bench_panes"
done
QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$build/bin/bench_panes" 2>&1 | grep -E "Maximum resident|Elapsed"

# Folder scan: 100,000 files, against `find` listing the same tree.
cmake --build "$build" -j2 --target bench_file_scan
tree=${TMPDIR:-/tmp}/kovela_scan_tree
[ -d "$tree" ] || "$build/bin/bench_file_scan" make "$tree" 100000
for i in 1 2 3; do "$build/bin/bench_file_scan" scan "$tree" again; done
/usr/bin/time -f "find: %e s" find "$tree" -type f -name '*.*' >/dev/null
