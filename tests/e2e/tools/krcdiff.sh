#!/usr/bin/env bash
# Differential campaign of the KRC translator (not part of ctest; ctest runs a
# slice of it, krcdiff_test.cpp): builds tamel in release mode and the tool
# krcdiff.cpp, then runs COUNT seeds from SEED, one clean and one full random
# program each, against the interpreter of krcgen.h.  With BASE (the tamel of
# another build, such as one of main) the translations of the plain programs
# without assertion files are also compared with that build's byte for byte.
#
# Usage: tests/e2e/tools/krcdiff.sh [SEED [COUNT [BASE]]]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seed=${1:-1}
count=${2:-150}
base=${3:-}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j3 --target tamel >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Itests/e2e \
    -DTAMEL_BIN="\"$PWD/build/tamel\"" -DTAMEL_TEST_DIR="\"$PWD/tests\"" \
    tests/e2e/tools/krcdiff.cpp tests/e2e/harness.cpp -lgtest -pthread -o build/krcdiff
build/krcdiff "$PWD/build/tamel" "$seed" "$count" $base
