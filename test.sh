#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: ./test.sh            all tests
#        ./test.sh -R regex   only tests whose name matches (ctest arguments pass through)
#        KOVELA_STRICT_BUILD=1 ./test.sh   also compile every file on its own (no unity, no PCH)
set -euo pipefail
cd "$(dirname "$0")"

# Seconds per phase, printed at the end (also when a phase fails).
phases=()
phase_start=$SECONDS
phase_done() {
  phases+=("$(printf '%-22s %5ds' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
report() {
  [ ${#phases[@]} -eq 0 ] && return
  echo "---- test.sh phases"
  printf '%s\n' "${phases[@]}"
  printf '%-22s %5ds\n' "total" "$SECONDS"
}
trap report EXIT

scripts/install-deps
phase_done "dependencies"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset default >/dev/null
phase_done "configure"
cmake --build --preset default -j "$jobs"
phase_done "build"
ctest --preset default -j "$jobs" "$@"
phase_done "tests"

# Asked for (KOVELA_STRICT_BUILD=1): everything compiled file by file without the
# precompiled header, so that a file leaning on an include it does not make
# itself shows. Not on every run: it costs a second full build.
if [ "${KOVELA_STRICT_BUILD:-0}" = 1 ]; then
  cmake --preset strict >/dev/null
  cmake --build --preset strict -j "$jobs"
  phase_done "strict build"
fi

# The DXF reader and its neighbours once more under AddressSanitizer and UBSan:
# only the targets labelled for it are built, nothing of the client.
if [ $# -eq 0 ] && [ "${KOVELA_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake --preset sanitize >/dev/null
  # Read the whole target list first: grep -q would stop reading early, and the
  # writer's broken pipe would quietly skip the sanitizer run under pipefail.
  targets=$(cmake --build --preset sanitize --target help)
  if grep -q 'sanitize_tests' <<<"$targets"; then
    cmake --build --preset sanitize -j "$jobs" --target sanitize_tests
    phase_done "sanitizer build"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --preset sanitize -j "$jobs"
    phase_done "sanitizer tests"
  fi
fi
