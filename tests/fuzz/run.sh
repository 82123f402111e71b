#!/bin/sh
# Fuzzes the text layer, the loader, the rewriting passes and the Boolean
# encoding with mutated model texts (tests/fuzz/fuzz.cpp), built with the
# sanitizers.  Not part of the test run.
#
#   tests/fuzz/run.sh [INPUTS] [WORKERS] [TIMEOUT]
#
# INPUTS (default 1000000) are shared out among WORKERS parallel drivers
# (default 4), each with its own seed; an input whose child runs longer than
# TIMEOUT seconds (default 20) counts as a hang.  Findings (the input and what
# it printed) go to build-fuzz/findings/; the script ends with the totals and
# exits with 1 when there are any.
set -eu
cd "$(dirname "$0")/../.."
inputs=${1:-1000000}
workers=${2:-4}
timeout=${3:-20}

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMEL_SANITIZE=ON -DTAMEL_FUZZ=ON \
      -DTAMEL_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$workers" --target tamel_fuzz >/dev/null

seeds=$(ls examples/*.krm tests/e2e/models/*.krm tests/e2e/models/ctl/*.krm tests/e2e/models/fuzz/*.krm 2>/dev/null || true)
out=build-fuzz/findings
mkdir -p "$out"
per=$(( (inputs + workers - 1) / workers ))
start=$(date +%s)
w=1
while [ "$w" -le "$workers" ]; do
    # shellcheck disable=SC2086
    build-fuzz/tamel_fuzz --fuzz "$out" "$per" "$w" "$timeout" $seeds > "$out/worker-$w.log" 2>&1 &
    w=$((w + 1))
done
status=0
wait || status=1
end=$(date +%s)
tail -q -n 1 "$out"/worker-*.log
findings=$(ls "$out" | grep -c '\.krm$' || true)
echo "$((per * workers)) inputs in $((end - start)) s, $findings findings in $out"
[ "$findings" -eq 0 ] || exit 1
exit "$status"
