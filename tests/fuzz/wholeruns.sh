#!/bin/sh
# Mutation campaign of whole runs (tests/fuzz/wholeruns.cpp): mutants of
# every example and fixture model (a line deleted or doubled, a
# transition's ':' removed, "//" put into a line, a number changed, a number
# given a fraction or a glued suffix, a name nested deeply) run with tamel
# built with the sanitizers, under each of 15 option sets, in fresh
# directories.  Not part of the test run.
#
#   tests/fuzz/wholeruns.sh [RUNS] [WORKERS] [TIMEOUT] [SEED] [KINDS]
#
# RUNS (default 21000) runs, WORKERS at a time (default 4), each killed
# after TIMEOUT seconds (default 60); SEED (default 1) chooses the mutants;
# KINDS (default all), kinds separated by commas (delete, duplicate, colon,
# comment, number, fraction, nesting), takes the mutants of those alone.
# The counts, the slow and large runs and the findings go to
# build-fuzz/wholeruns-out/; the script ends with the counts and exits with 1
# on a signal, a sanitizer report, a verdict on a mutant that lost a
# transition's ':', a verdict on a number given a fraction or a suffix in a
# declaration or a formula, or an exit status that does not go with the
# outcome.
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-21000}
workers=${2:-4}
timeout=${3:-60}
seed=${4:-1}
kinds=${5:-}

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMEL_SANITIZE=ON -DTAMEL_FUZZ=ON \
      -DTAMEL_TESTS=OFF >/dev/null
cmake --build build-fuzz -j 4 --target tamel >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra tests/fuzz/wholeruns.cpp -o build-fuzz/wholeruns

out=build-fuzz/wholeruns-out
rm -rf "$out"
mkdir -p "$out"
# shellcheck disable=SC2046
export WHOLERUNS_KINDS="$kinds"
exec build-fuzz/wholeruns "$PWD/build-fuzz/tamel" "$out" "$runs" "$workers" "$timeout" "$seed" \
     examples/*.krm $(find tests/e2e/models -name '*.krm' | sort)
