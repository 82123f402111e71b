#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs the partial-order benchmark
# (po_bench.cpp), one case per process in a scratch directory, so that each
# node count and peak-memory figure is that case's own. Prints, per case:
# whether the property holds (1), the states of the reached set, the search
# time, the nodes created and the peak resident memory of the process.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target po_bench >/dev/null

bench=$root/build-bench/po_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '%-16s %6s %12s %10s %12s %10s\n' case holds states seconds nodes peakMB
for c in $("$bench" --benchmark_list_tests); do
    "$bench" --benchmark_filter="^${c}\$" --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$c" '
            NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
            {
                if ($col["error_occurred"] == "true") { printf "%-16s error: %s\n", name, $col["error_message"]; next }
                printf "%-16s %6d %12d %10.3f %12d %10.1f\n", name, $col["holds"], $col["states"],
                    $col["real_time"] / 1000, $col["nodes"], $col["peakMB"]
            }'
done
