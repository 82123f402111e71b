#!/usr/bin/env bash
# Variable order benchmark: the invariance check (-ck 1) and the reachability
# check (-ck 2) of the scalable models of models.sh for growing N, plain and
# with "-Ovord", through order_bench (one whole run in its process, the store
# figures read afterwards). Prints, per run: the model, N, the check, the
# order, the verdict, the wall time and the nodes of the diagram store at the
# end of the run (no garbage collection runs, so every node the run made).
#
#   bench/order.sh [philo|philoforks|mutex ...]     (default: all three)
#
# philoforks is the philosophers with all forks declared first, the order
# that makes the plain run's diagrams grow fastest. A run that takes longer
# than LIMIT seconds (default 600) is stopped and shows "timeout".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target order_bench >/dev/null
bench=$root/build-bench/order_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A sizes=(
    [philo]="4 8 12 16"
    [philoforks]="4 6 8 10"
    [mutex]="3 4 6 8 10"
)
models=("$@")
[ ${#models[@]} -gt 0 ] || models=(philo philoforks mutex)

printf '%-10s %4s %-6s %-7s %-8s %10s %12s\n' model N check order verdict seconds nodes
for m in "${models[@]}"; do
    [ -n "${sizes[$m]:-}" ] || { echo "unknown model: $m" >&2; exit 2; }
    for n in ${sizes[$m]}; do
        "$root/bench/models.sh" "$m" "$n" >"$work/$m$n.krm"
        for k in 1 2; do
            for order in plain -Ovord; do
                opts=(-ck "$k")
                [ "$order" = plain ] || opts=("$order" "${opts[@]}")
                line=$(cd "$work" && timeout "${LIMIT:-600}" "$bench" "${opts[@]}" "$m$n.krm" 2>&1 >/dev/null | tail -n 1) || true
                status=$(sed -n 's/.*status=\([0-9]*\).*/\1/p' <<<"$line")
                case $status in 1) verdict=TRUE ;; 255) verdict=FALSE ;; '') verdict=timeout ;; *) verdict="? $line" ;; esac
                printf '%-10s %4s %-6s %-7s %-8s %10s %12s\n' "$m" "$n" "-ck $k" "$order" "$verdict" \
                    "$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")" \
                    "$(sed -n 's/.*nodes=\([0-9]*\).*/\1/p' <<<"$line")"
            done
        done
    done
done
