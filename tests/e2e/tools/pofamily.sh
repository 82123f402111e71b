#!/usr/bin/env bash
# The whole generated family of the partial-order tests (tests/e2e/
# po_test.cpp; the test run checks a quarter of it): every model and
# invariant checked plainly, with -po and with -po2, the verdicts compared
# and every counterexample file replayed. Builds tamel and the end-to-end
# tests in release mode and runs them on JOBS workers; prints the number of
# cases that hold and that fail, and the tests that found a disagreement.
#
# Usage: tests/e2e/tools/pofamily.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
jobs=${1:-3}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target tamel e2e_tests >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
TAMEL_PO_FAMILY=all ctest --test-dir build -j"$jobs" -R '^Generated/Reduction\.' -V >"$log" 2>&1 || status=$?
printf 'cases: %d  holds: %d  fails: %d\n' "$(grep -c ' case seed ' "$log")" \
    "$(grep -c ' case seed .* holds$' "$log")" "$(grep -c ' case seed .* fails$' "$log")"
grep -E '\*\*\*Failed|% tests passed' "$log" || true
exit "$status"
