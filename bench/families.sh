#!/usr/bin/env bash
# The scalable families of the symbolic engine's figures, run at
# growing N (models from models.sh):
#   ring      token ring, "-ck 1" (pairwise mutual exclusion)     N = 8..40
#   fairring  ring with FAIRNESS running, "-ck 1" (response)      N = 6..16
#   phil      philosophers, all chopsticks first, "-ck df"        N = 8..24
#   hanoi     the N-disc puzzle, "-ck 1" (false after 2^N - 1       N = 8..13
#             steps: a search of thousands of layers)
# Every size runs in the declaration order, with "-Ovord" and, for the
# families that have one, with a variable-order file ("-v") that puts the
# variables in a known good order: the puzzle's largest disc first (the
# order column: plain, -Ovord, file; ORDERS="plain -Ovord" or any other
# choice of them keeps those).
# One run per line: family, N, order, verdict, wall seconds of the run, CPU
# seconds (user and system; on a loaded machine the fairer figure), peak
# resident MB, live nodes at the end, peak live nodes, nodes created,
# operation-cache entries at the end, store bytes per peak live node, the
# collections that ran, and the nodes of the reached-state diagram (computed
# after the run, not timed). "ratio" is the CPU time of this N over the CPU
# time of the N before it, beside the same ratio of the reached-state
# diagrams, in the same order.
#
#   bench/families.sh [family[=N,N,...] ...]     (default: all four)
#
# BEFORE=path/to/family_run (a build of another revision, from its own
# tree) runs every size with that binary too, right after this tree's run,
# on a line of its own marked "before" in the build column (this tree's
# lines say "after"): a before/after comparison under the same load.
#
# Extra options for every run come from TAMEL_OPTS;
# LIMIT is the time limit of one run in seconds (default 600); a run that
# passes it prints "limit". Runs happen in a scratch directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$root" -B "$root/build-bench" -DTAMEL_BENCH=ON -DTAMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-bench" -j4 --target family_run >/dev/null
run=$root/build-bench/family_run

builds=(after)
declare -A runs=([after]="$run")
if [ -n "${BEFORE:-}" ]; then
    [ -x "$BEFORE" ] || { echo "BEFORE is not an executable: $BEFORE" >&2; exit 2; }
    builds+=(before)
    runs[before]=$(realpath "$BEFORE")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit=${LIMIT:-600}

declare -A sizes=(
    [ring]="8 16 24 32 40"
    [fairring]="6 8 10 12 14 16"
    [phil]="8 12 16 20 24"
    [hanoi]="8 10 11 12 13"
)
declare -A checks=([ring]="1" [fairring]="1" [phil]="df" [hanoi]="1")

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(ring fairring phil hanoi)
read -r -a orders <<<"${ORDERS:-plain -Ovord file}"

# The variable-order file of a family at size N on standard output, or
# nothing where the family has none.
orderfile() {
    case $1 in
    hanoi) for ((i = $2 - 1; i >= 0; i--)); do echo "d[$i]"; done ;;
    esac
}

printf '%-9s %3s %-6s %-6s %-8s %9s %9s %8s %10s %10s %11s %10s %7s %4s %9s %11s\n' \
    family N order build verdict seconds cpu peakMB live peaknodes created cache B/node gc reached ratio
for a in "${args[@]}"; do
    fam=${a%%=*}
    [ -n "${sizes[$fam]:-}" ] || { echo "unknown family: $fam" >&2; exit 2; }
    ns=${sizes[$fam]}
    [ "$a" = "$fam" ] || ns=${a#*=}
    for order in "${orders[@]}"; do
        declare -A prevt=() prevr=()
        for n in ${ns//,/ }; do
            "$root/bench/models.sh" "$fam" "$n" >"$work/$fam$n.krm"
            ord=()
            case $order in
            plain) ;;
            file)
                # The file's name is relative: -v reads a name that begins
                # with a letter.
                orderfile "$fam" "$n" >"$work/order.txt"
                [ -s "$work/order.txt" ] || continue
                ord=(-v order.txt)
                ;;
            *) ord=("$order") ;;
            esac
            for build in "${builds[@]}"; do
                set +e
                # shellcheck disable=SC2086 # TAMEL_OPTS may hold several words
                (cd "$work" && timeout "$limit" "${runs[$build]}" ${TAMEL_OPTS:-} "${ord[@]}" -ck "${checks[$fam]}" "$fam$n.krm" >"$work/out" 2>"$work/err")
                status=$?
                set -e
                case $status in
                1) verdict=TRUE ;;
                255) verdict=FALSE ;;
                124) verdict=limit ;;
                *) verdict=UNKNOWN ;;
                esac
                line=$(grep '^FIGURES ' "$work/err" || true)
                if [ -z "$line" ]; then
                    printf '%-9s %3s %-6s %-6s %-8s\n' "$fam" "$n" "$order" "$build" "$verdict"
                    continue
                fi
                # shellcheck disable=SC2086 # the figures are key=value words
                eval "${line#FIGURES }"
                ratio="-"
                if [ -n "${prevt[$build]:-}" ]; then
                    ratio=$(awk -v t="$cpu" -v pt="${prevt[$build]}" -v r="$reached" -v pr="${prevr[$build]}" \
                        'BEGIN { printf "%.1f/%.1f", (pt > 0 ? t / pt : 0), (pr > 0 ? r / pr : 0) }')
                fi
                printf '%-9s %3s %-6s %-6s %-8s %9s %9s %8s %10s %10s %11s %10s %7s %4s %9s %11s\n' "$fam" "$n" "$order" "$build" "$verdict" \
                    "$seconds" "$cpu" "$peakMB" "$live" "$peaknodes" "$created" "$cache" \
                    "$(awk -v b="$storeMB" -v n="$peaknodes" 'BEGIN { printf "%.1f", (n > 0 ? b * 1048576 / n : 0) }')" \
                    "$collections" "$reached" "$ratio"
                prevt[$build]=$cpu prevr[$build]=$reached
            done
        done
    done
done
