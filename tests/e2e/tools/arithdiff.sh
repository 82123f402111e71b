#!/usr/bin/env bash
# Differential verdict campaign over random models with nested arithmetic
# (not part of ctest): products, quotients and remainders of variables of 2
# to 4 bits, nested so that the Boolean encoding writes many of them with
# definition atoms, in the transitions and in some properties.  Every
# property is checked by the symbolic engine (the reference) and by the
# bounded modes "-SAT", "-SAT -LIN", "-QBF", "-QBF -LIN", "-QBF -LIN2",
# "-QBFS" and "-bcc" at a small bound; a bounded TRUE or FALSE that differs
# from the symbolic verdict is a disagreement (UNKNOWN, "invalid options"
# and a run past the time limit are not).  About half of the models have a
# stutter transition and values taken modulo their range, so that no
# reachable state lacks a successor; the others have neither, so that a
# value that does not fit (a quotient, a product out of range) leaves a
# state without successor.
#
# Usage: tests/e2e/tools/arithdiff.sh [OUTDIR [SEED [SECONDS [JOBS [BOUND]]]]]
# Disagreeing models go to OUTDIR as <seed>.krm with a line each in
# OUTDIR/disagreements.txt; the counts per mode are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/../../.."
out=${1:-build/arithdiff-out}
seed=${2:-1}
seconds=${3:-300}
jobs=${4:-3}
bound=${5:-4}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target tamel >/dev/null
tamel=$(pwd)/build/tamel
mkdir -p "$out"
out=$(cd "$out" && pwd)

modes=("-SAT" "-SAT -LIN" "-QBF" "-QBF -LIN" "-QBF -LIN2" "-QBFS" "-bcc")

# One model from a seed, on standard output.
model() {
    RANDOM=$1
    local names=(x y z) hi=(3 7 15) n=$((2 + RANDOM % 2)) i
    local -a vars=() tops=()
    for ((i = 0; i < n; i++)); do
        vars+=("${names[i]}")
        tops+=("${hi[RANDOM % 3]}")
    done
    v() { echo "${vars[RANDOM % n]}"; }
    c() { echo $((1 + RANDOM % 5)); }
    operand() { if ((RANDOM % 3)); then v; else c; fi; }
    term() {
        local ops=('*' '/' '%' '+' '-') d=$1
        if ((d <= 0)); then operand; return; fi
        echo "($(term $((d - 1))) ${ops[RANDOM % 5]} $(term $((d - 1 - RANDOM % 2))))"
    }
    atom() {
        local rels=('=' '!=' '<' '>' '<=' '>=')
        if ((RANDOM % 4 == 0)); then
            echo "$(term 2) ${rels[RANDOM % 6]} $(c)"
        else
            echo "$(v) ${rels[RANDOM % 6]} $(c)"
        fi
    }
    # a model whose reachable states may lack a successor
    local open=$(((($1 * 2654435761) >> 11) & 1))
    echo "KRM arith$1"
    echo "VAR"
    for ((i = 0; i < n; i++)); do echo "  ${vars[i]} : 0..${tops[i]};"; done
    echo "INIT"
    local init=""
    for ((i = 0; i < n; i++)); do init+="${init:+ & }${vars[i]} = $((RANDOM % (tops[i] + 1)))"; done
    echo "  $init"
    echo "TRANS"
    local t=$((1 + RANDOM % 3))
    for ((i = 0; i < t; i++)); do
        local w
        w=$(v)
        # the value taken modulo the range, so that the step exists
        local top=15
        for ((j = 0; j < n; j++)); do [ "${vars[j]}" = "$w" ] && top=${tops[j]}; done
        if ((open)); then
            echo "  $(atom) : $w := $(term $((1 + RANDOM % 2)));"
        else
            echo "  $(atom) : $w := $(term $((1 + RANDOM % 2))) % $((top + 1));"
        fi
    done
    ((open)) || echo "  TRUE : ${vars[0]} := ${vars[0]};"
    echo "SPEC"
    local props=("AG($(atom))" "AF($(atom))" "EF($(atom))" "AG(EF($(atom)))" "A($(atom) U $(atom))" "EG($(atom))" "AX($(atom))")
    local m=$((3 + RANDOM % 2)) k
    for ((k = 0; k < m; k++)); do
        local p=${props[RANDOM % ${#props[@]}]}
        if ((k + 1 < m)); then echo "  $p;"; else echo "  $p"; fi
    done
}

verdict() {
    sed -n 's/^CONCLUSION: \([A-Z]*\).*/\1/p' "$1" | tail -1
}

worker() {
    local s=$1 deadline=$2 step=$3
    declare -A agree=() unknown=() differ=() timeout=()
    local models=0 withdefs=0
    while [ "$(date +%s)" -lt "$deadline" ]; do
        local dir
        dir=$(mktemp -d)
        model "$s" >"$dir/m.krm"
        models=$((models + 1))
        (cd "$dir" && timeout 20 "$tamel" -d -d m.krm >/dev/null 2>&1) || true
        grep -q '^DEFS=' "$dir/logqeb.tmp" 2>/dev/null && withdefs=$((withdefs + 1))
        local nprops
        nprops=$(sed -n '/^SPEC/,$p' "$dir/m.krm" | grep -c '^  ')
        for ((p = 1; p <= nprops; p++)); do
            (cd "$dir" && timeout 20 "$tamel" -ck "$p" m.krm >sym 2>&1) || true
            local ref
            ref=$(verdict "$dir/sym")
            [ -n "$ref" ] || continue
            for mode in "${modes[@]}"; do
                # shellcheck disable=SC2086
                if ! (cd "$dir" && timeout 30 "$tamel" $mode -bound "$bound" -ck "$p" m.krm >b 2>&1); then
                    if [ "$(verdict "$dir/b")" = "" ]; then
                        timeout[$mode]=$((${timeout[$mode]:-0} + 1))
                        continue
                    fi
                fi
                local got
                got=$(verdict "$dir/b")
                if [ "$got" = "$ref" ]; then
                    agree[$mode]=$((${agree[$mode]:-0} + 1))
                elif [ "$got" = "UNKNOWN" ] || [ -z "$got" ]; then
                    unknown[$mode]=$((${unknown[$mode]:-0} + 1))
                else
                    differ[$mode]=$((${differ[$mode]:-0} + 1))
                    cp "$dir/m.krm" "$out/$s.krm"
                    echo "$s -ck $p $mode -bound $bound: $got, symbolic $ref" >>"$out/disagreements.txt"
                fi
            done
        done
        rm -rf "$dir"
        s=$((s + step))
    done
    {
        echo "models $models (with definitions: $withdefs)"
        for mode in "${modes[@]}"; do
            echo "$mode: agree ${agree[$mode]:-0} unknown ${unknown[$mode]:-0} differ ${differ[$mode]:-0} timeout ${timeout[$mode]:-0}"
        done
    } >"$out/counts-$1.txt"
}

deadline=$(($(date +%s) + seconds))
pids=()
for ((w = 0; w < jobs; w++)); do
    worker $((seed + w)) "$deadline" "$jobs" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
# The counts of all workers together.
cat "$out"/counts-*.txt | awk '
    /^models/ { m += $2; d += substr($5, 1, length($5) - 1); next }
    { split($0, a, ": "); mode = a[1]; n = split(a[2], f, " ");
      for (i = 1; i < n; i += 2) c[mode, f[i]] += f[i + 1]; modes[mode] = 1 }
    END {
        printf "models %d (with definitions: %d)\n", m, d
        for (mode in modes)
            printf "%-11s agree %5d  unknown %5d  differ %3d  timeout %3d\n", mode, c[mode, "agree"], c[mode, "unknown"], c[mode, "differ"], c[mode, "timeout"]
    }'
cat "$out"/disagreements.txt 2>/dev/null | head -50 || true
