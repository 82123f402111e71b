#!/usr/bin/env bash
# The internal SAT solver against minisat (/usr/bin/minisat) on the same
# DIMACS files.
#   sat.sh          random 3-SAT at the threshold (4.26 clauses per
#                   variable) with 100 to 300 variables, $SEEDS instances each
#   sat.sh DIR      every *.cnf file in DIR
#   sat.sh models   the bounded-checking encodings of the scalable models of
#                   models.sh (counter 10, philo 6, mutex 6; SPEC 1) at
#                   k = 5, 10, 20, 40, both polarities, as tamel dumps them
#                   with '-SAT -satsolver _' ($TAMEL, default the release
#                   build's tamel)
# Prints per file: variables, clauses, the answer, the wall time of each
# solver process (reading the file included), the internal solver's search
# time alone (processor time), the decisions it made (first and second
# branches) and the search time per decision in microseconds, and the ratio internal/minisat of
# the process times.  The internal search gives up after $SAT_TIMEOUT
# seconds (default 300; the answer is then "limit" and the time per decision
# is over the decisions made so far); minisat past it is shown as a timeout.
# With SAT_BEFORE naming another build's sat_bench (such as an older
# revision's, built with TAMEL_BENCH=ON), its decisions and time per decision
# are shown beside, with the ratio after/before of the time per decision.
# A build whose sat_bench prints no counts (decisions 0) is taken to make
# the same decisions (the solver's order is fixed): its time per decision is
# then over this build's decisions, shown in parentheses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
timeout=${SAT_TIMEOUT:-300}
seeds=${SEEDS:-3}
minisat=${MINISAT:-/usr/bin/minisat}

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target sat_bench tamel >/dev/null
bench=$root/build-bench/sat_bench
tamel=${TAMEL:-$root/build-bench/tamel}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = models ]; then
    dir=$work/models
    mkdir -p "$dir" "$work/run"
    for model in "counter 10" "philo 6" "mutex 6"; do
        read -r kind n <<<"$model"
        "$root/bench/models.sh" "$kind" "$n" >"$work/run/m.krm"
        for k in 5 10 20 40; do
            rm -f "$work/run"/.tamel_*
            (cd "$work/run" && timeout "$timeout" "$tamel" -SAT -satsolver _ -lbound "$k" -bound "$k" -ck 1 m.krm >/dev/null 2>&1) || true
            for f in "$work/run"/.tamel_*; do
                [ -e "$f" ] || continue
                p=${f##*/.tamel_}
                cp "$f" "$dir/$kind$n-k$k-p${p%%.*}.cnf"
            done
        done
    done
    if ! ls "$dir"/*.cnf >/dev/null 2>&1; then
        echo "$tamel wrote no encodings" >&2
        exit 1
    fi
elif [ $# -ge 1 ]; then
    dir=$(cd "$1" && pwd)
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

# One internal run: "answer search decisions us/decision", or "- - - -".
internal() {
    local out ans search mb dec flips _
    if out=$(cd "$work" && timeout $((timeout + 60)) "$1" solve "$2" "$timeout"); then
        read -r ans search mb dec flips _ <<<"$out"
        [ "$ans" = TIMEOUT ] && ans=limit
        local n=$((dec + flips))
        if [ "$n" -gt 0 ]; then
            echo "$ans $search $n $(echo "$search * 1000000 / $n" | bc -l)"
        else
            echo "$ans $search 0 -"
        fi
    else
        echo "- - - -"
    fi
}

before=${SAT_BEFORE:-}
hdr='%-28s %7s %8s %6s %10s %10s %10s %11s %8s %8s'
printf "$hdr" file vars clauses answer internal minisat search decisions us/dec ratio
[ -n "$before" ] && printf ' %11s %8s %6s' decs.before us.before after/before
printf '\n'
for f in "$dir"/*.cnf; do
    read -r _ _ vars clauses < <(grep -m1 '^p cnf' "$f")
    t0=$EPOCHREALTIME
    read -r ans search dec usdec < <(internal "$bench" "$f")
    t1=$EPOCHREALTIME
    tin=$(echo "$t1 - $t0" | bc -l)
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
    shown=$ans
    if [ "$ans" != limit ] && [ "$ans" != - ] && [ "$mans" != TIMEOUT ] && [ "$ans" != "$mans" ]; then
        shown="$ans!=$mans"
    elif [ "$ans" = limit ] || [ "$ans" = - ]; then
        shown="$mans/$ans"
        tin=-
    fi
    ratio=-
    if [ "$tin" != - ] && [ "$tms" != - ]; then
        ratio=$(printf '%.1f' "$(echo "$tin / $tms" | bc -l)")
        tin=$(printf '%.3f' "$tin")
    fi
    [ "$tms" != - ] && tms=$(printf '%.3f' "$tms")
    [ "$usdec" != - ] && usdec=$(printf '%.2f' "$usdec")
    printf "$hdr" "$(basename "$f")" "$vars" "$clauses" "$shown" "$tin" "$tms" "$search" "$dec" "$usdec" "$ratio"
    if [ -n "$before" ]; then
        read -r bans bsearch bdec busdec < <(internal "$before" "$f")
        # A build that keeps no counts (decisions 0) searched the same tree:
        # its time per decision is over this build's decisions.
        if [ "$bdec" = 0 ] && [ "$dec" != - ] && [ "$dec" -gt 0 ] && [ "$bans" != limit ] && [ "$ans" != limit ]; then
            bdec="($dec)"
            busdec=$(echo "$bsearch * 1000000 / $dec" | bc -l)
        fi
        if [ "$busdec" != - ] && [ "$usdec" != - ]; then
            printf ' %11s %8.2f %6.2f' "$bdec" "$busdec" "$(echo "$usdec / $busdec" | bc -l)"
        else
            printf ' %11s %8s %6s' "$bdec" "$busdec" -
        fi
    fi
    printf '\n'
done
