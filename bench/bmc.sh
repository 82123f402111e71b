#!/usr/bin/env bash
# Builds tamel in release mode and measures the SAT encodings of bounded
# checking: for the N-bit counter and N dining philosophers of models.sh,
# at the bounds k = 5, 10, 20, 40, one run per line with "-SAT -satsolver _
# -lbound k -bound k" (both polarities of bound k built and written as
# DIMACS dump files, nothing solved).  Printed: the model, N, k, the
# variables and clauses of the proof (polarity 1) and counterexample
# (polarity 0) clause sets, the integers written in all, the user CPU time of
# the run, its peak resident memory, and the time and memory per million
# integers beyond those of a run that loads the same model and builds no
# encoding (flat columns mean time and memory linear in the encoding size).
#
#   bench/bmc.sh [counter|philo ...]     (default: both)
#
# The property is SPEC 1 of each model (an invariant A G p: its loop
# condition makes the proof encoding grow with k squared).  Set TAMEL to use
# another binary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${TAMEL:-}" ]; then
    cmake -S "$root" -B "$root/build-bench" -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-bench" -j"$(nproc)" --target tamel >/dev/null
    TAMEL=$root/build-bench/tamel
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A sizes=(
    [counter]="8 16 32 64"
    [philo]="4 8 16 32"
)
bounds="5 10 20 40"

models=("$@")
[ ${#models[@]} -gt 0 ] || models=(counter philo)

# "vars clauses" from the header of a DIMACS file.
header() { head -1 "$1" | awk '{ print $3, $4 }'; }

printf '%-8s %3s %3s %9s %9s %9s %9s %10s %8s %7s %9s %9s\n' \
    model N k vars1 clauses1 vars0 clauses0 ints seconds peakMB 's/Mint' 'MB/Mint'
for m in "${models[@]}"; do
    [ -n "${sizes[$m]:-}" ] || { echo "unknown model: $m" >&2; exit 2; }
    for n in ${sizes[$m]}; do
        "$root/bench/models.sh" "$m" "$n" >"$work/$m$n.krm"
        # the fixed cost: load and encode the model, check no bound
        (cd "$work" && /usr/bin/time -f '%U %M' -o "$work/time" \
            "$TAMEL" -SAT -satsolver _ -lbound 1 -bound 0 -ck 1 "$m$n.krm" >/dev/null 2>&1) || true
        read -r bsecs bkb <"$work/time"
        for k in $bounds; do
            rm -f "$work"/.tamel_*
            (cd "$work" && /usr/bin/time -f '%U %M' -o "$work/time" \
                "$TAMEL" -SAT -satsolver _ -lbound "$k" -bound "$k" -ck 1 "$m$n.krm" >"$work/out" 2>"$work/err") || true
            p1=$(printf '.tamel_1.%03d' "$k")
            p0=$(printf '.tamel_0.%03d' "$k")
            if [ ! -s "$work/$p1" ] || [ ! -s "$work/$p0" ]; then
                echo "$m $n $k: no dump files ($(tail -1 "$work/err" 2>/dev/null))"
                continue
            fi
            read -r v1 c1 <<<"$(header "$work/$p1")"
            read -r v0 c0 <<<"$(header "$work/$p0")"
            # integers: every literal and every clause terminator
            ints=$(cat "$work/$p1" "$work/$p0" | awk 'NR > 0 && !/^p/ { n += NF } END { print n }')
            read -r secs kb <"$work/time"
            awk -v m="$m" -v n="$n" -v k="$k" -v v1="$v1" -v c1="$c1" -v v0="$v0" -v c0="$c0" \
                -v ints="$ints" -v s="$secs" -v kb="$kb" -v bs="$bsecs" -v bkb="$bkb" 'BEGIN {
                mi = ints / 1e6; mb = kb / 1024
                printf "%-8s %3d %3d %9d %9d %9d %9d %10d %8.2f %7.1f %9.3f %9.1f\n",
                    m, n, k, v1, c1, v0, c0, ints, s, mb, (s - bs) / mi, (kb - bkb) / 1024 / mi }'
        done
    done
done
