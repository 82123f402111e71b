#!/usr/bin/env bash
# Bounded runs on which the internal solvers' fixed decision procedures grow
# exponentially with the bound, and what an external solver makes of them:
#   counter.krm -QBFS -ck 3 (examples/)          one-kind formulas, decided by
#                                                the internal SAT solver
#   ring.krm -QBF -LIN2 (examples/)              the internal QBF solver on the
#   callsinline.krm -QBF -LIN2 (tests/e2e/models) prenexed formulas
# Part 1, per encoding (tamel dumps them with "-qbfsolver _"): its size, the
# internal solver's answer, decisions, search time and time per decision in
# microseconds, each search given up after $LIMIT seconds (default 60;
# answer "limit").  Part 2, the whole runs up to the bound: verdict and wall
# time with the internal solvers (stopped by timeout after $LIMIT seconds)
# and with minisat or depqbf (through tests/e2e/tools/qbfdepqbf).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
limit=${LIMIT:-60}

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j3 --target sat_bench qbf_bench tamel >/dev/null
bin=$root/build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name model-path bound options...
cases=(
    "counter|$root/examples/counter.krm|4|-QBFS -ck 3"
    "ring|$root/examples/ring.krm|3|-QBF -LIN2"
    "callsinline|$root/tests/e2e/models/callsinline.krm|3|-QBF -LIN2"
)

printf '%-12s %5s %3s %6s %7s %8s %12s %9s %8s\n' case bound pol vars size answer decisions seconds us/dec
for c in "${cases[@]}"; do
    IFS='|' read -r name model bound opts <<<"$c"
    d=$work/$name
    mkdir -p "$d"
    cp "$model" "$d/m.krm"
    # shellcheck disable=SC2086
    (cd "$d" && "$bin/tamel" $opts -qbfsolver _ -lbound 1 -bound "$bound" m.krm >/dev/null 2>&1) || true
    for k in $(seq 1 "$bound"); do
        for pol in 1 0; do
            kk=$(printf '%3i' "$k")
            if [ "$name" = counter ]; then
                # the CNF form of the one-kind formula
                f=$d/.tamel_$pol.${kk// /a}
                [ -e "$f" ] || f=$d/.tamel_$pol.${kk// /e}
                [ -e "$f" ] || continue
                read -r _ _ vars size < <(grep -m1 '^p cnf' "$f")
                read -r ans secs _ dec flips _ < <(cd "$work" && "$bin/sat_bench" solve "$f" "$limit")
                dec=$((dec + flips))
            else
                f=$d/.tamel_$pol.${kk// /0}
                [ -e "$f" ] || continue
                mkdir -p "$d/one"
                rm -f "$d/one"/*
                cp "$f" "$d/one/f"
                line=$("$bin/qbf_bench" --dir "$d/one" --limit "$limit" --benchmark_filter='^File/' \
                    --benchmark_format=csv 2>/dev/null | tail -1)
                # name,iterations,real_time,cpu_time,time_unit,...,decisions,peakMB,qnodes,vars,verdict
                IFS=, read -r _ _ ms _ _ _ _ _ _ _ dec _ size vars verdict <<<"$line"
                dec=$(printf '%.0f' "$dec")
                secs=$(echo "$ms / 1000" | bc -l)
                case $verdict in 1) ans=true ;; 0) ans=false ;; *) ans=limit ;; esac
            fi
            [ "$ans" = TIMEOUT ] && ans=limit
            us=-
            [ "$dec" -gt 0 ] && us=$(printf '%.2f' "$(echo "$secs * 1000000 / $dec" | bc -l)")
            printf '%-12s %5d %3d %6d %7d %8s %12d %9.3f %8s\n' "$name" "$k" "$pol" "$vars" "$size" "$ans" "$dec" "$secs" "$us"
        done
    done
done

echo
printf '%-46s %-22s %9s\n' run verdict seconds
whole() {
    local label=$1 d=$2
    shift 2
    local t0=$EPOCHREALTIME out
    out=$(cd "$d" && timeout "$limit" "$bin/tamel" "$@" m.krm 2>/dev/null | tail -1) || true
    local t1=$EPOCHREALTIME
    case $out in
        CONCLUSION:*) ;;
        *) out="stopped in bound ${out//[!0-9]/}" ;;
    esac
    printf '%-46s %-22s %9.3f\n' "$label" "$out" "$(echo "$t1 - $t0" | bc -l)"
}
for c in "${cases[@]}"; do
    IFS='|' read -r name model bound opts <<<"$c"
    d=$work/$name
    # shellcheck disable=SC2086
    whole "$name $opts -bound $bound" "$d" $opts -bound "$bound"
    if [ "$name" = counter ]; then
        # shellcheck disable=SC2086
        whole "  with -satsolver minisat" "$d" $opts -bound "$bound" -satsolver /usr/bin/minisat
    else
        # shellcheck disable=SC2086
        whole "  with -qbfsolver qbfdepqbf" "$d" $opts -bound "$bound" -qbfsolver "$root/tests/e2e/tools/qbfdepqbf"
    fi
done
