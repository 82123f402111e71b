#!/usr/bin/env bash
# QBF encodings of bounded checking against an external QBF solver: the
# property A G E F p on the N-bit counter (p: the top bit is set; true) and
# on N dining philosophers (p: philosopher 0 eats; false, the philosophers
# can deadlock) of models.sh, encoded with "-QBF -qbfsolver _" for the
# bounds k = 1..8 and both polarities (nothing decided by tamel itself).
# Each formula is then decided twice, one process per case:
#   - by the internal QBF solver (qbf_run.sh over the dump files): verdict,
#     variables, nodes of the formula, decisions, seconds, peak MB;
#   - by the test converter to prenex QDIMACS (tests/e2e/tools/qbfdepqbf)
#     and Debian's depqbf: verdict and seconds of the pair, "-" past the
#     time limit (TIMEOUT seconds, default 60).
#
#   bench/bmcqbf.sh [model N ...]     (default: counter 3 counter 4 philo 2 philo 3)
#
# Case names: <model><N>_k<bound>_p<polarity>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
timeout=${TIMEOUT:-60}

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target tamel qbf_bench >/dev/null
tamel=$root/build-bench/tamel
convert=$root/tests/e2e/tools/qbfdepqbf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dumps"

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(counter 3 counter 4 philo 2 philo 3)

# The model with A G E F p as its last property; prints the property number.
model() {
    local m=$1 n=$2 out=$3 p
    "$root/bench/models.sh" "$m" "$n" | sed '$ s/$/;/' >"$out"
    case $m in
    counter) p="b[$((n - 1))] = 1" ;;
    philo) p="s0 = 3" ;;
    *) echo "unknown model: $m" >&2; exit 2 ;;
    esac
    echo "  AG(EF($p))" >>"$out"
    grep -c '^  [AEFGX!(]' "$out" | awk '{ print $1 }'
}

set -- "${cases[@]}"
while [ $# -ge 2 ]; do
    m=$1 n=$2
    shift 2
    dir=$work/$m$n
    mkdir "$dir"
    ck=$(model "$m" "$n" "$dir/m.krm")
    (cd "$dir" && "$tamel" -QBF -qbfsolver _ -lbound 1 -bound 8 -ck "$ck" m.krm >/dev/null)
    for k in 1 2 3 4 5 6 7 8; do
        for p in 1 0; do
            cp "$dir/.tamel_$p.00$k" "$work/dumps/$m${n}_k${k}_p$p"
        done
    done
done

# depqbf through the converter, per file: "<name> <verdict> <seconds>".
for f in "$work"/dumps/*; do
    start=$(date +%s.%N)
    code=0
    timeout "$timeout" sh -c '"$1" -o "$2" "$3" && depqbf "$2"' sh "$convert" "$work/q.qdimacs" "$f" \
        >/dev/null 2>&1 || code=$?
    end=$(date +%s.%N)
    case $code in
    10) v=1 ;;
    20) v=0 ;;
    *) v=- ;;
    esac
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    [ "$v" = - ] && secs=-
    echo "File/$(basename "$f") $v $secs"
done >"$work/depqbf"

QBF_FILTER='^File/' "$root/bench/qbf_run.sh" "$work/dumps" >"$work/internal"
printf '%-22s %8s %6s %8s %10s %9s %8s %8s %9s\n' case verdict vars qnodes decisions seconds peakMB depqbf dqsecs
awk 'NR == FNR { v[$1] = $2; s[$1] = $3; next }
     FNR > 1 { key = $1; sub(/\/iterations:.*$/, "", key); name = key; sub(/^File\//, "", name)
               printf "%-22s %8s %6s %8s %10s %9s %8s %8s %9s\n", name, $2, $3, $4, $5, $6, $7, v[key], s[key] }' \
    "$work/depqbf" "$work/internal"
