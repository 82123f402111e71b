#!/usr/bin/env bash
# Installs what the tests need and this machine lacks, with Debian's package
# manager: the build tools, GoogleTest, and the external solvers minisat and
# depqbf that the bounded-checking tests run against.  With "bench" as its
# argument it also installs Google Benchmark, which the benches need.
#
# It says what it installs, and installs nothing when everything is there.
# Where something cannot be installed it stops with status 1 and names the
# package, so that no test is left out silently.  The README's test command
# and .ci/run both call it: the list below is the one list of packages.
#
# Usage: tools/testdeps.sh [bench]
set -euo pipefail

# What is needed, one per line: how to tell it is there (a program on the
# PATH, or a file), and the Debian package that brings it.
needs=(
    "program cmake cmake"
    "program make make"
    "program g++ g++"
    "file /usr/include/gtest/gtest.h libgtest-dev"
    "program minisat minisat"
    "program depqbf depqbf"
)
if [ "${1:-}" = bench ]; then
    needs+=("file /usr/include/benchmark/benchmark.h libbenchmark-dev")
elif [ -n "${1:-}" ]; then
    echo "usage: tools/testdeps.sh [bench]" >&2
    exit 2
fi

present() {
    case "$1" in
        program) command -v "$2" >/dev/null 2>&1 ;;
        file) [ -f "$2" ] ;;
    esac
}

missing() {
    local line kind what package
    for line in "${needs[@]}"; do
        read -r kind what package <<<"$line"
        present "$kind" "$what" || echo "$package"
    done
}

mapfile -t want < <(missing)
[ ${#want[@]} -eq 0 ] && exit 0

echo "testdeps: installing ${want[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
    echo "testdeps: no apt-get on this machine; install these packages by hand: ${want[*]}" >&2
    exit 1
fi
sudo=()
if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "testdeps: not root and no sudo; install these packages as root: ${want[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >/dev/null || echo "testdeps: apt-get update failed; trying the install anyway" >&2
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${want[@]}" >/dev/null || true

mapfile -t still < <(missing)
if [ ${#still[@]} -gt 0 ]; then
    echo "testdeps: could not install ${still[*]}; install it by hand, then run the tests again" >&2
    exit 1
fi
echo "testdeps: installed ${want[*]}"
