#!/usr/bin/env bash
# "-T1" caps a bounded run at one minute: the wall time and the last line of
# runs that would otherwise not end, each stopped by timeout after
# $LIMIT seconds (default 120):
#   an external SAT solver that never exits (a stub: exec sleep),
#   the internal SAT solver on counter.krm -QBFS -ck 3 -bound 4,
#   the internal QBF solver on ring.krm -QBF -LIN2 -bound 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
limit=${LIMIT:-120}

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j3 --target tamel >/dev/null
tamel=$root/build-bench/tamel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-44s %9s  %s\n' run seconds "last line"
one() {
    local label=$1 model=$2
    shift 2
    local d
    d=$(mktemp -d "$work/run.XXXXXX")
    cp "$model" "$d/m.krm"
    printf '#!/bin/sh\nexec sleep 1000\n' >"$d/stuck"
    chmod +x "$d/stuck"
    local t0=$EPOCHREALTIME out
    out=$(cd "$d" && timeout "$limit" "$tamel" -rep -T1 "$@" m.krm 2>&1 | tail -1) || true
    local t1=$EPOCHREALTIME
    printf '%-44s %9.1f  %s\n' "$label" "$(echo "$t1 - $t0" | bc -l)" "$out"
}
one "stub solver: -SAT -satsolver stuck" "$root/tests/e2e/models/bmc/c2.krm" -SAT -satsolver stuck -ck 1
one "counter -QBFS -ck 3 -bound 4 (internal SAT)" "$root/examples/counter.krm" -QBFS -ck 3 -bound 4
one "ring -QBF -LIN2 -bound 3 (internal QBF)" "$root/examples/ring.krm" -QBF -LIN2 -bound 3
