#!/usr/bin/env bash
# Engine service benchmark (not a test; CI never runs this).
#   bench/server_bench.sh
# 1. FILES small drawings parsed with 1 and with 2 workers (RUNS times each,
#    medians; goal: 2 workers >= 1.8x), while 20 pollers ask progress and logs
#    every 500 ms during the 2-worker runs (goal: p99 < 20 ms).
# 2. Preview entities of one drawing of ENTITIES entities, as JSON and in the
#    binary form (Accept: application/x-kovela-geometry): median time and
#    reply size of each; peak memory of that process from /usr/bin/time -v.
# Environment: FILES (default 1000), ENTITIES (default 200000), RUNS (default 3),
# BUILD (build folder, default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

FILES=${FILES:-1000}
ENTITIES=${ENTITIES:-200000}
RUNS=${RUNS:-3}
BUILD=${BUILD:-build-bench}

source bench/engine_bench_build.sh
engine_bench_build bench_server

echo "== tasks: $FILES drawings, 1 vs 2 workers, 20 pollers =="
"$BUILD/bin/bench_server" tasks "$FILES" "$RUNS"
echo
echo "== preview entities: $ENTITIES entities =="
out=$(mktemp)
trap 'rm -f "$out"' EXIT
/usr/bin/time -v "$BUILD/bin/bench_server" entities "$ENTITIES" "$RUNS" 2> "$out"
awk -F': ' '/Maximum resident set size/ {printf "peak RSS (whole process, drawing generation included): %.0f MB\n", $2/1024}' "$out"
