#!/usr/bin/env bash
# Builds tamel in release mode and measures the SAT encodings of bounded
# checking: for the N-bit counter and N dining philosophers of models.sh,
# at the bounds k = 5, 10, 20, 40, one run per line with "-SAT -satsolver _
# -lbound k -bound k" (both polarities of bound k built and written as
# DIMACS dump files, nothing solved).  Printed: the model, N, k, the
# variables and clauses of the proof (polarity 1) and counterexample
# (polarity 0) clause sets, the integers written in all, the user CPU time of
# the run, its peak resident memory, and the time and memory per million
# integers beyond those of a run that loads the same model and builds the
# encoding of bound 0 only (flat columns mean time and memory linear in the
# encoding size).
#
#   bench/bmc.sh [counter|philo|arith ...]     (default: all three)
#
# The property is SPEC 1 of each model (an invariant A G p: its loop
# condition makes the proof encoding grow with k squared).  Set TAMEL to use
# another binary.
#
# "arith" measures models with arithmetic, whose terms the Boolean encoding
# writes as circuits (with definition atoms where they are large): the 4-bit
# product x := (x * y) % 16, y := y + 1; the three variables with z := (z *
# y) / (y + 1), x := ((x * 5) + 1) % 8, y := (x / 3) + (x % 3), once as three
# transitions (three) and once in one step (three1); the 9-line quotient z :=
# (z * y) / y; and the N-bit multiplier counter of models.sh for N = 4, 8,
# 12.  Printed per model: the variables and clauses of one step (the proof
# clause sets of bounds 2 and 1 told apart), the user CPU seconds and peak
# memory of encoding bound 40 (both polarities dumped), the milliseconds per
# step (beyond a run that encodes bound 0 alone, over the 80 steps of the two
# clause sets), and whole runs: "-SAT -bound 20" with minisat and "-QBF -bound 3"
# with the internal solver, wall seconds and verdict.  A run is stopped
# after ARITHLIMIT seconds (default 120) or at 3 GB and shows "-".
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
[ ${#models[@]} -gt 0 ] || models=(counter philo arith)
limit=${ARITHLIMIT:-120}
minisat=$(command -v minisat || echo /usr/bin/minisat)

# Runs tamel in the work directory within the limits; "user-seconds KB" go
# to $work/time, wall seconds to $work/wall; false when stopped.
limited() {
    local start end
    start=$(date +%s.%N)
    (cd "$work" && ulimit -v 3000000 && /usr/bin/time -f '%U %M' -o "$work/time" \
        timeout "$limit" "$TAMEL" "$@" >"$work/out" 2>"$work/err")
    local rc=$?
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' >"$work/wall"
    [ $rc -eq 0 ] || [ $rc -eq 1 ] || [ $rc -eq 255 ] || return 1
    grep -q '^CONCLUSION' "$work/out"
}

# The arithmetic models, by name, written to $work/<name>.krm.
arithmodel() {
    case $1 in
    product4) printf '%s\n' "KRM prod" "VAR" "  x : 0..15;" "  y : 0..15;" "INIT" "  x = 1 & y = 2" "TRANS" \
        "  TRUE : x := (x * y) % 16;" "  TRUE : y := y + 1;" "SPEC" "  AG(x != 7)" ;;
    three) printf '%s\n' "KRM three" "VAR" "  x : 0..7;" "  y : 0..7;" "  z : 0..15;" "INIT" \
        "  x = 1 & y = 2 & z = 3" "TRANS" "  TRUE : z := (z * y) / (y + 1);" \
        "  TRUE : x := ((x * 5) + 1) % 8;" "  TRUE : y := (x / 3) + (x % 3);" "SPEC" "  AG(z < 15)" ;;
    three1) printf '%s\n' "KRM three" "VAR" "  x : 0..7;" "  y : 0..7;" "  z : 0..15;" "INIT" \
        "  x = 1 & y = 2 & z = 3" "TRANS" \
        "  TRUE : z := (z * y) / (y + 1) & x := ((x * 5) + 1) % 8 & y := (x / 3) + (x % 3);" \
        "SPEC" "  AG(z < 15)" ;;
    quotient9) printf '%s\n' "KRM quotient9" "VAR" "  z : 0..15;" "  y : 0..7;" "INIT" "  z = 5 & y = 3" \
        "TRANS" "  TRUE : z := (z * y) / y;" "SPEC" "  AG(z < 6)" ;;
    mul*) "$root/bench/models.sh" mulcounter "${1#mul}" ;;
    esac >"$work/$1.krm"
}

aritheader() {
    printf '%-9s %8s %9s %8s %7s %8s %9s %-8s %9s %-8s\n' \
        model 'vars/st' 'claus/st' 'enc40 s' peakMB 'ms/step' 'sat20 s' verdict 'qbf3 s' verdict
}

arithrow() {
    local name=$1 v1 c1 v2 c2 secs kb bsecs sat sv qbf qv
    arithmodel "$name"
    rm -f "$work"/.tamel_*
    if limited -SAT -satsolver _ -lbound 1 -bound 2 -ck 1 "$name.krm"; then
        read -r v1 c1 <<<"$(header "$work/.tamel_1.001")"
        read -r v2 c2 <<<"$(header "$work/.tamel_1.002")"
    else
        v1=0 c1=0 v2=- c2=-
    fi
    local vs=- cs=-
    [ "$v2" = - ] || { vs=$((v2 - v1)); cs=$((c2 - c1)); }
    bsecs=0
    limited -SAT -satsolver _ -lbound 0 -bound 0 -ck 1 "$name.krm" && read -r bsecs _ <"$work/time"
    rm -f "$work"/.tamel_*
    local enc=- mb=- per=-
    if limited -SAT -satsolver _ -lbound 40 -bound 40 -ck 1 "$name.krm"; then
        read -r secs kb <"$work/time"
        enc=$secs
        mb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
        per=$(awk -v s="$secs" -v b="$bsecs" 'BEGIN { printf "%.2f", 1000 * (s - b) / 80 }')
    fi
    rm -f "$work"/.tamel_*
    sat=- sv=-
    if limited -SAT -bound 20 -satsolver "$minisat" -ck 1 "$name.krm"; then
        sat=$(cat "$work/wall")
        sv=$(sed -n 's/^CONCLUSION: \([A-Z]*\).*/\1/p' "$work/out")
    fi
    qbf=- qv=-
    if limited -QBF -bound 3 -ck 1 "$name.krm"; then
        qbf=$(cat "$work/wall")
        qv=$(sed -n 's/^CONCLUSION: \([A-Z]*\).*/\1/p' "$work/out")
    fi
    printf '%-9s %8s %9s %8s %7s %8s %9s %-8s %9s %-8s\n' "$name" "$vs" "$cs" "$enc" "$mb" "$per" "$sat" "$sv" "$qbf" "$qv"
}

# "vars clauses" from the header of a DIMACS file.
header() { head -1 "$1" | awk '{ print $3, $4 }'; }

tables=" ${models[*]} "
[ "$tables" = " arith " ] || printf '%-8s %3s %3s %9s %9s %9s %9s %10s %8s %7s %9s %9s\n' \
    model N k vars1 clauses1 vars0 clauses0 ints seconds peakMB 's/Mint' 'MB/Mint'
for m in "${models[@]}"; do
    [ "$m" != arith ] || continue
    [ -n "${sizes[$m]:-}" ] || { echo "unknown model: $m" >&2; exit 2; }
    for n in ${sizes[$m]}; do
        "$root/bench/models.sh" "$m" "$n" >"$work/$m$n.krm"
        # the fixed cost: load and encode the model, and bound 0 alone
        (cd "$work" && /usr/bin/time -f '%U %M' -o "$work/time" \
            "$TAMEL" -SAT -satsolver _ -lbound 0 -bound 0 -ck 1 "$m$n.krm" >/dev/null 2>&1) || true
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

for m in "${models[@]}"; do
    [ "$m" = arith ] || continue
    echo
    aritheader
    for name in product4 three three1 quotient9 mul4 mul8 mul12; do
        arithrow "$name"
    done
done
