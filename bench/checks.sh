#!/usr/bin/env bash
# Builds tamel in release mode and runs it on the scalable models of
# models.sh for growing N, one run per line: the model, N, the check, the
# verdict (TRUE, FALSE or UNKNOWN from the exit status and the CONCLUSION
# line; "error" after a fatal error, "stopped" when the run ended before a
# check), the wall time and the peak resident memory of the process.
#
#   bench/checks.sh [mutex|philo|counter ...]     (default: all three)
#
# Sizes and checks per model are listed below; set TAMEL to use another
# binary. Runs happen in a scratch directory (the work files and the .cex
# files stay there and are removed at the end).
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
    [mutex]="2 3 4 5 6 7 8 10 12"
    [philo]="2 4 8 12 16 24 32"
    [counter]="4 6 8 10 11 12"
)
declare -A checks=(
    [mutex]="-ck_1 -ck_2 -ck_df"
    [philo]="-ck_1 -ck_2 -ck_df"
    [counter]="-ck_1 -ck_2 -ck_3"
)

models=("$@")
[ ${#models[@]} -gt 0 ] || models=(mutex philo counter)

printf '%-8s %4s %-8s %-10s %10s %10s\n' model N check verdict seconds peakMB
for m in "${models[@]}"; do
    [ -n "${sizes[$m]:-}" ] || { echo "unknown model: $m" >&2; exit 2; }
    for n in ${sizes[$m]}; do
        "$root/bench/models.sh" "$m" "$n" >"$work/$m$n.krm"
        for c in ${checks[$m]}; do
            # shellcheck disable=SC2086 # the check is two words joined by "_"
            set +e
            (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/time" "$TAMEL" ${c/_/ } "$m$n.krm" >"$work/out" 2>"$work/err")
            status=$?
            set -e
            case $status in
            1) verdict=TRUE ;;
            255) verdict=FALSE ;;
            *)
                if grep -q '^CONCLUSION: UNKNOWN' "$work/out"; then
                    verdict=UNKNOWN
                elif [ -s "$work/err" ]; then
                    verdict=error
                else
                    verdict=stopped
                fi
                ;;
            esac
            # time reports a failing exit status on a line of its own first.
            read -r secs kb < <(tail -n 1 "$work/time") || { secs=?; kb=0; }
            printf '%-8s %4s %-8s %-10s %10s %10s\n' "$m" "$n" "${c/_/ }" "$verdict" "$secs" \
                "$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')"
        done
    done
done
