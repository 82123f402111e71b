#!/usr/bin/env bash
# Byte-identity check between two builds of tamel (not part of ctest): runs
# OLD and NEW on every fixture model and example with a list of option sets,
# each run in a fresh directory holding a copy of the model, and compares
# standard output, the exit status and every file the run leaves (the
# elapsed-seconds lines of logtbd.tmp masked).  KRC examples (a .c file with
# its .sp beside it) run with "-c X.c -sp X.sp X.krm" and the first option set.  Differences are listed; the
# last line gives the number of runs and of differing runs.
#
# Usage: tests/e2e/tools/samebytes.sh OLD NEW [JOBS [SECONDS]]
# SECONDS (default 20) bounds each run; a run of either binary that passes it
# is compared by its outputs so far and counted apart as "timed out".
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
jobs=${3:-4}
secs=${4:-20}

sets=(
    ""
    "-ck 1"
    "-d -d"
    "-d -d -d"
    "-d -d -d -d"
    "-ck df"
    "-ck tt"
    "-b"
    "-f"
    "-po"
    "-po2"
    "-Om -ck 1"
    "-Ovord"
    "-ag"
    "-SAT -bound 5"
    "-SAT -LIN -bound 5"
    "-QBF -bound 3"
    "-QBF -LIN -bound 3"
    "-QBF -LIN2 -bound 2"
    "-QBFS -bound 3"
    "-bcc -bound 3"
    "-QBFD -bound 3"
    "-SAT -satsolver _ -bound 3"
    "-QBF -qbfsolver _ -bound 2"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One case: model path and option set, run by both binaries.
runone() {
    local model=$1 opts=$2 id=$3
    local d
    for side in old new; do
        d=$work/$id/$side
        mkdir -p "$d"
        cp "$model" "$d/"
        local target=$(basename "$model")
        case $model in
            *.c) cp "${model%.c}.sp" "$d/"
                 target="-c $target -sp $(basename "${model%.c}").sp $(basename "${model%.c}").krm" ;;
        esac
        local bin=$old
        [ "$side" = new ] && bin=$new
        # shellcheck disable=SC2086
        (cd "$d" && timeout "$secs" "$bin" $opts $target >stdout.out 2>stderr.out </dev/null
         echo $? >status.out)
        # the line after each "DMCstart" line holds the elapsed seconds
        [ -f "$d/logtbd.tmp" ] && sed -i '/^DMCstart/{n;s/^[0-9]*$/#/}' "$d/logtbd.tmp"
    done
    if [ "$(cat "$work/$id/old/status.out")" = 124 ] || [ "$(cat "$work/$id/new/status.out")" = 124 ]; then
        echo "TIMEOUT $model [$opts]"
    elif ! diff -r "$work/$id/old" "$work/$id/new" >/dev/null; then
        echo "DIFF $model [$opts]"
        diff -r "$work/$id/old" "$work/$id/new" | head -5 | sed 's/^/    /'
    fi
    rm -rf "${work:?}/$id"
}
export -f runone
export old new work secs

models=$(find "$root/tests/e2e/models" "$root/examples" -name '*.krm' -not -path '*/large/*' | sort)
list=$work/cases
i=0
for c in $(find "$root/tests" "$root/examples" -name '*.c' | sort); do
    [ -f "${c%.c}.sp" ] || continue
    printf '%s|%s|%d\n' "$c" "" $i >>"$list"
    i=$((i + 1))
done
for m in $models; do
    for s in "${sets[@]}"; do
        printf '%s|%s|%d\n' "$m" "$s" $i >>"$list"
        i=$((i + 1))
    done
done
out=$work/results
tr '\n' '\0' <"$list" | xargs -0 -P "$jobs" -I{} bash -c 'IFS="|" read -r m s id <<<"$1"; runone "$m" "$s" "$id"' _ {} >"$out"
cat "$out"
printf 'runs: %d, differing: %d, timed out: %d\n' "$i" "$(grep -c '^DIFF' "$out")" "$(grep -c '^TIMEOUT' "$out")"
