#!/usr/bin/env bash
# AI check benchmark (not a test; CI never runs this).
#   bench/ai_check_bench.sh
# RECORDS one-record drawings (default 1500) parsed by the engine, then
# checked by AI against a loopback model service answering each call after
# ANSWER_MS (default 2000): the wall time of POST /api/ai/validate and the
# number of model calls. Goal: it completes within the client's 120 s.
# PARALLEL (optional) sets parallel_calls; BUILD as for the other benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

RECORDS=${RECORDS:-1500}
ANSWER_MS=${ANSWER_MS:-2000}
PARALLEL=${PARALLEL:-}
BUILD=${BUILD:-build-bench}

source bench/engine_bench_build.sh
engine_bench_build bench_ai_check
"$BUILD/bin/bench_ai_check" "$RECORDS" "$ANSWER_MS" $PARALLEL
