#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs the QBF solver benchmark
# (qbf_bench.cpp), one case per process, so that each peak-memory figure is
# that case's own. With a directory argument, every file in it (a formula in
# the nested QBF text form, as "-qbfsolver _" dump files hold) is a case too.
# Prints, per case: the verdict (1 true, 0 false), the variables, the nodes of
# the formula, the decisions of the search, the wall time and the peak
# resident memory.  QBF_FILTER (an extended regular expression, default all)
# picks the cases by name, e.g. QBF_FILTER='^File/' for the files alone;
# QBF_LIMIT (seconds) makes each search give up after that time (verdict
# -1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirargs=()
if [ $# -ge 1 ]; then
    dirargs=(--dir "$(cd "$1" && pwd)")
fi

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target qbf_bench >/dev/null

bench=$root/build-bench/qbf_bench
if [ -n "${QBF_LIMIT:-}" ]; then
    dirargs+=(--limit "$QBF_LIMIT")
fi
printf '%-32s %8s %6s %8s %10s %10s %10s\n' case verdict vars qnodes decisions seconds peakMB
for c in $("$bench" "${dirargs[@]}" --benchmark_list_tests | grep -E "${QBF_FILTER:-.}"); do
    "$bench" "${dirargs[@]}" --benchmark_filter="^${c}\$" --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$c" '
            NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
            {
                if ($col["error_occurred"] == "true") { printf "%-32s error: %s\n", name, $col["error_message"]; next }
                printf "%-32s %8d %6d %8d %10d %10.3f %10.1f\n", name, $col["verdict"], $col["vars"], $col["qnodes"],
                    $col["decisions"], $col["real_time"] / 1000, $col["peakMB"]
            }'
done
