#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs the diagram-store benchmark,
# one case per process so that each peak-memory figure is that case's own.
# Prints, per case: nodes created, nodes created per second, store bytes per
# live node (pools in use and bucket arrays, operation cache included), cache
# entries and the peak resident memory of the process.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target tbd_bench >/dev/null

bench=build-bench/tbd_bench
cases=$("$bench" --benchmark_list_tests)

printf '%-26s %12s %12s %12s %10s %12s %10s\n' case seconds nodes nodes/s B/node cache peakMB
for c in $cases; do
    "$bench" --benchmark_filter="^${c}\$" --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$c" '
            NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
            {
                t = $col["real_time"] / 1000
                if ($col["error_occurred"] == "true") { printf "%-26s error: %s\n", name, $col["error_message"]; next }
                printf "%-26s %12.3f %12d %12.0f %10.1f %12d %10.1f\n", name, t, $col["nodes"], $col["nodes/s"], $col["B/node"], $col["cache"], $col["peakMB"]
            }'
done
