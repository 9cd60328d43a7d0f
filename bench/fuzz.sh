#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a while under libFuzzer with
# ASan and UBSan, and keeps what they find as regression inputs.
#
#   bench/fuzz.sh [seconds-per-target] [target...]      default: 60 s, all targets
#
#   FUZZ_TIMEOUT   seconds an input may run before it counts as a hang (default 1;
#                  raise it when the machine is busy: a starved fuzzer reports
#                  false hangs, so re-time any hang it finds on a quiet machine)
#   FUZZ_FLAGS     more libFuzzer flags, e.g. "-max_len=8192 -entropic=0"
#
# Inputs that crash, leak, run out of memory or take over a second are copied
# to tests/fuzz/<target>/, where the FuzzReplay tests run them on every test
# run; commit them with the fix. The growing corpus stays in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all=(dxf_fuzz dxf_recognize_fuzz ledger_fuzz request_fuzz model_answer_fuzz region_request_fuzz pdf_fuzz reply_fuzz)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

scripts/install-deps --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"

seeds_of() {
  case "$1" in
    dxf_fuzz|dxf_recognize_fuzz) echo "tests/fixtures/dxf" ;;
    ledger_fuzz) echo "tests/fixtures/ledger" ;;
    *) echo "" ;;
  esac
}

# Leaks of system libraries that no input causes (see the file).
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

summary=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  found=build-fuzz/found/$t
  mkdir -p "$corpus" "$found" "tests/fuzz/$t"
  log=build-fuzz/$t.log
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  # shellcheck disable=SC2046,SC2086
  build-fuzz/bin/"$t" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-1}" -rss_limit_mb=2048 -print_final_stats=1 \
    ${FUZZ_FLAGS:-} "${dict[@]}" -artifact_prefix="$found/" "$corpus" "tests/fuzz/$t" $(seeds_of "$t") >"$log" 2>&1 || true
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  findings=0
  for f in "$found"/*; do
    [ -e "$f" ] || continue
    cp "$f" "tests/fuzz/$t/"
    findings=$((findings + 1))
  done
  summary+=("$(printf '%-22s %12s execs   cov %6s   findings %d' "$t" "${execs:-?}" "${cov:-?}" "$findings")")
  # Every run adds a line here, so executions can be summed over runs.
  printf '%s %s %s s %s execs cov %s findings %d\n' "$(date -u +%FT%TZ)" "$t" "$seconds" "${execs:-?}" "${cov:-?}" \
    "$findings" >>build-fuzz/runs.log
done

printf '\n%s\n' "${summary[@]}"
