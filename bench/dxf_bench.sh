#!/usr/bin/env bash
# DXF reader benchmarks (not a test; CI never runs this).
#   bench/dxf_bench.sh [FILE.dxf]
# (a) reader (parse + sheets) vs ezdxf.readfile on the same file   goal: ≥ 20× faster
# (b) tokenizer alone vs wc -l                                     goal: within 3×
# (c) the reader's peak memory vs the file size                    goal: ≤ 3×
# Environment: RUNS (default 5), EZDXF_RUNS (default 1), SIZE_MB (default 60),
# BUILD (build folder, default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
EZDXF_RUNS=${EZDXF_RUNS:-1}
SIZE_MB=${SIZE_MB:-60}
BUILD=${BUILD:-build-bench}
FILE=${1:-${TMPDIR:-/tmp}/kovela_bench/dxf_bench_${SIZE_MB}mb.dxf}

source bench/engine_bench_build.sh
engine_bench_build bench_dxf_read bench_dxf_tokens

if [ ! -f "$FILE" ]; then
  mkdir -p "$(dirname "$FILE")"
  /usr/bin/python3 bench/dxf_generate.py "$FILE" --size-mb "$SIZE_MB"
fi
size_bytes=$(stat -c %s "$FILE")
echo "file: $FILE ($((size_bytes / 1048576)) MB)"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Runs a command N times; prints "median_wall_s median_cpu_s median_peak_kb"
# (wall time from nanosecond clocks; CPU time = user + system and peak
# resident memory from /usr/bin/time -v). On a busy machine the CPU times
# are the fairer comparison.
measure() {
  local runs=$1; shift
  local times=() cpus=() mems=() log
  log=$(mktemp)
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print (b - a) / 1e9}')")
    cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$log")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")")
  done
  rm -f "$log"
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)" \
       "$(printf '%s\n' "${mems[@]}" | median)"
}

"$BUILD/bin/bench_dxf_read" "$FILE"
read -r t_read c_read m_read < <(measure "$RUNS" "$BUILD/bin/bench_dxf_read" "$FILE")
read -r t_tok c_tok _ < <(measure "$RUNS" "$BUILD/bin/bench_dxf_tokens" "$FILE")
read -r t_wc c_wc _ < <(measure "$RUNS" wc -l "$FILE")
read -r t_ez c_ez _ < <(measure "$EZDXF_RUNS" /usr/bin/python3 -c "import ezdxf,sys; ezdxf.readfile(sys.argv[1])" "$FILE")

echo "medians of $RUNS runs (ezdxf: $EZDXF_RUNS); wall / cpu seconds"
awk -v r="$t_read" -v rc="$c_read" -v m="$m_read" -v k="$t_tok" -v kc="$c_tok" -v w="$t_wc" -v wc="$c_wc" \
    -v e="$t_ez" -v ec="$c_ez" -v s="$size_bytes" '
function ratio(a, b) { return b > 0 ? a / b : 0 }
BEGIN {
  printf "(a) reader %.2f / %.2f s, ezdxf %.2f / %.2f s: %.1fx / %.1fx faster (goal >= 20x)\n", r, rc, e, ec, ratio(e, r), ratio(ec, rc)
  printf "(b) tokenizer %.3f / %.3f s, wc -l %.3f / %.3f s: %.2fx / %.2fx of wc (goal <= 3x)\n", k, kc, w, wc, ratio(k, w), ratio(kc, wc)
  printf "(c) reader peak memory %.0f MB for a %.0f MB file: %.2fx (goal <= 3x)\n", m / 1024, s / 1048576, m * 1024 / s
}'
