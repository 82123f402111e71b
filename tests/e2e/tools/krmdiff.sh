#!/usr/bin/env bash
# Differential verdict campaign over random models (not part of ctest): builds
# tamel in release mode and the campaign tool krmdiff.cpp against its
# library, then runs JOBS workers for SECONDS each, on interleaved seeds
# starting at SEED.  Disagreements go to OUTDIR (the models as <seed>.krm and
# one line each in disagreements-*.txt); the counts per engine are printed
# per worker.  SET "all" (the default) runs every symbolic option and the
# bounded modes; "bounded" runs the default symbolic check and every bounded
# mode ("-SAT", "-SAT -LIN", "-QBF", "-QBF -LIN", "-QBF -LIN2", "-QBFS",
# "-bcc") at the lower bounds 0, 1 and 2, whose verdicts must be the
# symbolic engine's or UNKNOWN (models with FAIRNESS, with reachable states
# without successor and with procedure calls included).
#
# Usage: tests/e2e/tools/krmdiff.sh [OUTDIR [SEED [SECONDS [JOBS [SET]]]]]
set -euo pipefail
cd "$(dirname "$0")/../../.."
out=${1:-build/krmdiff-out}
seed=${2:-1}
seconds=${3:-300}
jobs=${4:-4}
set=${5:-all}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j3 --target tamel tamelcore >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Isrc -Itests/unit tests/e2e/tools/krmdiff.cpp build/libtamelcore.a -o build/krmdiff

mkdir -p "$out"
pids=()
for ((w = 0; w < jobs; w++)); do
    build/krmdiff build/tamel "$out" $((seed + w)) 1000000 "$jobs" "$seconds" "$set" >"$out/counts-$((seed + w)).txt" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
cat "$out"/counts-*.txt
cat "$out"/disagreements-*.txt 2>/dev/null | sort -n | head -100
