#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: ./test.sh            all tests
#        ./test.sh -R regex   only tests whose name matches (ctest arguments pass through)
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" "$@"

# The DXF reader and its neighbours once more under AddressSanitizer and UBSan.
if [ $# -eq 0 ] && [ "${KOVELA_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake --preset sanitize >/dev/null
  # Read the whole target list first: grep -q would stop reading early, and the
  # writer's broken pipe would quietly skip the sanitizer run under pipefail.
  targets=$(cmake --build --preset sanitize --target help)
  if grep -q 'sanitize_tests' <<<"$targets"; then
    cmake --build --preset sanitize -j "$jobs" --target sanitize_tests
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --preset sanitize -j "$jobs"
  fi
fi
