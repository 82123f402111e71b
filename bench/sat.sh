#!/usr/bin/env bash
# The internal SAT solver against minisat (/usr/bin/minisat) on the same
# DIMACS files.  Without an argument: random 3-SAT at the threshold (4.26
# clauses per variable) with 100 to 300 variables, $SEEDS instances each.
# With a directory: every *.cnf file in it (e.g. the dump files of bounded
# checking with '-satsolver _', renamed).
# Prints per file: variables, clauses, the answer, the wall time of each
# solver process (reading the file included), the internal solver's search
# time alone, and the ratio internal/minisat of the process times.  A run
# past $SAT_TIMEOUT seconds (default 300) is shown as a timeout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
timeout=${SAT_TIMEOUT:-300}
seeds=${SEEDS:-3}
minisat=${MINISAT:-/usr/bin/minisat}

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target sat_bench >/dev/null
bench=$root/build-bench/sat_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -ge 1 ]; then
    dir=$1
else
    dir=$work/random
    mkdir -p "$dir"
    for n in 100 150 200 250 300; do
        m=$(( (n * 426 + 50) / 100 ))
        for s in $(seq 1 "$seeds"); do
            "$bench" gen "$n" "$m" "$s" >"$dir/r3sat-$n-$s.cnf"
        done
    done
fi

printf '%-28s %7s %8s %6s %10s %10s %10s %8s\n' file vars clauses answer internal minisat search ratio
for f in "$dir"/*.cnf; do
    read -r _ _ vars clauses < <(grep -m1 '^p cnf' "$f")
    t0=$EPOCHREALTIME
    if out=$(cd "$work" && timeout "$timeout" "$bench" solve "$f"); then
        t1=$EPOCHREALTIME
        read -r ans search _ <<<"$out"
        tin=$(echo "$t1 - $t0" | bc -l)
    else
        ans=TIMEOUT search=- tin=-
    fi
    t0=$EPOCHREALTIME
    set +e
    (cd "$work" && timeout "$timeout" "$minisat" -verb=0 "$f" >/dev/null 2>&1)
    rc=$?
    set -e
    t1=$EPOCHREALTIME
    case $rc in
        10) mans=SAT ;;
        20) mans=UNSAT ;;
        *) mans=TIMEOUT ;;
    esac
    tms=$(echo "$t1 - $t0" | bc -l)
    [ "$mans" = TIMEOUT ] && tms=-
    if [ "$ans" != TIMEOUT ] && [ "$mans" != TIMEOUT ] && [ "$ans" != "$mans" ]; then
        ans="$ans!=$mans"
    elif [ "$ans" = TIMEOUT ]; then
        ans=$mans
    fi
    if [ "$tin" != - ] && [ "$tms" != - ]; then
        ratio=$(echo "$tin / $tms" | bc -l)
        printf '%-28s %7d %8d %6s %10.3f %10.3f %10.3f %8.1f\n' "$(basename "$f")" "$vars" "$clauses" "$ans" "$tin" "$tms" "$search" "$ratio"
    else
        printf '%-28s %7d %8d %6s %10s %10s %10s %8s\n' "$(basename "$f")" "$vars" "$clauses" "$ans" "${tin:0:10}" "${tms:0:10}" "$search" -
    fi
done
