#!/usr/bin/env bash
# Writes a scalable KRM model on standard output:
#   models.sh mutex N     N processes passing a turn token around a ring;
#                         each waits for the token to enter its critical
#                         state and hands it on when it leaves (or while it
#                         is idle). SPEC: 1 mutual exclusion of every pair
#                         (true), 2 response of process 0 (true).
#   models.sh philo N     N dining philosophers (a flat model), each taking
#                         the left fork, then the right one, eating and
#                         putting both down. SPEC: 1 neighbours never eat
#                         together (true), 2 philosopher 0 can eat (true);
#                         "-ck df" fails (all holding their left forks is a
#                         deadlock).
#   models.sh philoforks N   the same philosophers with all forks declared
#                         first (f0, f1, ..., then s0, s1, ...).
#   models.sh counter N   an N-bit binary counter b[0..N-1] with one
#                         transition per carry length and a wrap-around.
#                         SPEC: 1 the counter never holds all ones (false,
#                         first reached after 2^N - 1 steps), 2 the top bit
#                         is set again and again (true), 3 it can be set
#                         (true).
#   models.sh ring N      the token ring of bench/families.sh: processes
#                         p[i] : node(i, (i+1) mod N) pass a token tok; SPEC:
#                         pairwise mutual exclusion of the critical states
#                         (true).
#   models.sh fairring N  the same ring with FAIRNESS running in the module;
#                         SPEC: AG(!(p[0].s = wait) | AF(p[0].s = crit))
#                         (true).
#   models.sh mulcounter N   an N-bit multiplier counter: x : 0..2^N-1
#                         starts at 1 and is multiplied by 3 modulo 2^N in
#                         each step. SPEC: 1 x never becomes 0 (true: x stays
#                         odd), 2 x can come back to 1 (true).
#   models.sh phil N      N philosophers over a chopstick array chop[], all
#                         chopsticks declared first; philosopher i takes
#                         (i, i+1), the last one (0, N-1); checked with
#                         "-ck df" (deadlock-free). SPEC: chopstick 0 is
#                         always 0 or 1 (true).
#   models.sh hanoi N     the puzzle of N discs on three pegs: d[i] is the
#                         peg of disc i (disc 0 the smallest); a disc moves
#                         when every smaller disc lies on the third peg. SPEC:
#                         AG(not every disc on peg 2), false, first reached
#                         after 2^N - 1 moves (a search of 2^N - 1 layers).
set -euo pipefail

usage() {
    echo "usage: $0 mutex|philo|philoforks|counter|ring|fairring|phil|mulcounter|hanoi N" >&2
    exit 2
}

[ $# -eq 2 ] || usage
kind=$1
n=$2
case $n in '' | *[!0-9]*) usage ;; esac
[ "$n" -ge 2 ] || { echo "$0: N must be at least 2" >&2; exit 2; }

# "a & b & c" from the words given.
conj() {
    local out="" w
    for w in "$@"; do
        out="${out:+$out & }$w"
    done
    printf '%s' "$out"
}

mutex() {
    local i j pairs=()
    echo "KRM ring"
    echo "VAR"
    echo "  turn : 0..$((n - 1));"
    echo "INIT"
    echo "  turn = 0"
    echo "PROC"
    for ((i = 0; i < n; i++)); do
        echo "  p$i : user($i, $(((i + 1) % n)), turn);"
    done
    echo "SPEC"
    for ((i = 0; i < n; i++)); do
        for ((j = i + 1; j < n; j++)); do
            pairs+=("!(p$i.st = 2 & p$j.st = 2)")
        done
    done
    echo "  AG($(conj "${pairs[@]}"));"
    echo "  AG(!(p0.st = 1) | AF(p0.st = 2))"
    echo "MODULE user(id, nxt, t)"
    echo "VAR"
    echo "  st : 0..2;"
    echo "INIT"
    echo "  st = 0"
    echo "TRANS"
    echo "  st = 0 : st := 1;"
    echo "  st = 1 & t = id : st := 2;"
    echo "  st = 2 : st := 0 & t := nxt;"
    echo "  st = 0 & t = id : t := nxt;"
}

# A flat model: each fork is declared beside the philosopher to its right
# (f0, s0, f1, s1, ...), since the declaration order is the variable order of
# the diagrams and all forks first makes the reachable sets grow
# exponentially with N. TRANS k*4+1 .. k*4+4 belong to philosopher k.
philo() {
    local i l r zero=() pairs=() forksfirst=${1:-}
    echo "KRM table"
    echo "VAR"
    for ((i = 0; i < n; i++)); do
        echo "  f$i : 0..1;"
        [ -n "$forksfirst" ] || echo "  s$i : 0..3;"
        zero+=("f$i = 0" "s$i = 0")
    done
    if [ -n "$forksfirst" ]; then
        for ((i = 0; i < n; i++)); do
            echo "  s$i : 0..3;"
        done
    fi
    echo "INIT"
    echo "  $(conj "${zero[@]}")"
    echo "TRANS"
    for ((i = 0; i < n; i++)); do
        l=f$i
        r=f$(((i + 1) % n))
        echo "  s$i = 0 : s$i := 1;"
        echo "  s$i = 1 & $l = 0 : s$i := 2 & $l := 1;"
        echo "  s$i = 2 & $r = 0 : s$i := 3 & $r := 1;"
        echo "  s$i = 3 : s$i := 0 & $l := 0 & $r := 0;"
        pairs+=("!(s$i = 3 & s$(((i + 1) % n)) = 3)")
    done
    echo "SPEC"
    echo "  AG($(conj "${pairs[@]}"));"
    echo "  EF(s0 = 3)"
}

counter() {
    local i k zero=() ones=() guard body
    echo "KRM bits"
    echo "VAR"
    echo "  b[0..$((n - 1))] : 0..1;"
    for ((i = 0; i < n; i++)); do
        zero+=("b[$i] = 0")
        ones+=("b[$i] = 1")
    done
    echo "INIT"
    echo "  $(conj "${zero[@]}")"
    echo "TRANS"
    # Carry of length k: bits 0..k-1 are 1 and bit k is 0.
    for ((k = 0; k < n; k++)); do
        local g=() a=()
        for ((i = 0; i < k; i++)); do
            g+=("b[$i] = 1")
            a+=("b[$i] := 0")
        done
        g+=("b[$k] = 0")
        a+=("b[$k] := 1")
        guard=$(conj "${g[@]}")
        body=$(conj "${a[@]}")
        echo "  $guard : $body;"
    done
    local wrap=()
    for ((i = 0; i < n; i++)); do
        wrap+=("b[$i] := 0")
    done
    echo "  $(conj "${ones[@]}") : $(conj "${wrap[@]}");"
    echo "SPEC"
    echo "  AG(!($(conj "${ones[@]}")));"
    echo "  AG(AF(b[$((n - 1))] = 1));"
    echo "  EF(b[$((n - 1))] = 1)"
}

# The token ring; with $1 = fair the module runs under FAIRNESS running and
# the property is the response of process 0.
ring() {
    local i j pairs=()
    echo "KRM ring$n"
    echo "VAR"
    echo "  tok : 0..$((n - 1));"
    echo "INIT"
    echo "  tok = 0"
    echo "PROC"
    for ((i = 0; i < n; i++)); do
        echo "  p[$i] : node($i, $(((i + 1) % n)));"
    done
    echo "SPEC"
    if [ "${1:-}" = fair ]; then
        echo "  AG(!(p[0].s = wait) | AF(p[0].s = crit))"
    else
        for ((i = 0; i < n; i++)); do
            for ((j = i + 1; j < n; j++)); do
                pairs+=("!(p[$i].s = crit & p[$j].s = crit)")
            done
        done
        echo "  AG($(conj "${pairs[@]}"))"
    fi
    echo "MODULE node(me, nxt)"
    echo "VAR"
    echo "  s : {idle, wait, crit};"
    echo "INIT"
    echo "  s = idle"
    echo "TRANS"
    echo "  s = idle : s := wait;"
    echo "  s = wait & tok = me : s := crit;"
    echo "  s = crit : s := idle & tok := nxt;"
    echo "  s = idle & tok = me : tok := nxt;"
    if [ "${1:-}" = fair ]; then
        echo "FAIRNESS"
        echo "  running"
    fi
}

phil() {
    local i zero=()
    echo "KRM phil$n"
    echo "VAR"
    echo "  chop[0..$((n - 1))] : 0..1;"
    for ((i = 0; i < n; i++)); do
        zero+=("chop[$i] = 0")
    done
    echo "INIT"
    echo "  $(conj "${zero[@]}")"
    echo "PROC"
    for ((i = 0; i < n - 1; i++)); do
        echo "  ph[$i] : phil($i, $((i + 1)));"
    done
    echo "  ph[$((n - 1))] : phil(0, $((n - 1)));"
    echo "SPEC"
    echo "  AG(chop[0] = 0 | chop[0] = 1)"
    echo "MODULE phil(first, second)"
    echo "VAR"
    echo "  st : 0..2;"
    echo "INIT"
    echo "  st = 0"
    echo "TRANS"
    echo "  st = 0 & chop[first] = 0 : chop[first] := 1 & st := 1;"
    echo "  st = 1 & chop[second] = 0 : chop[second] := 1 & st := 2;"
    echo "  st = 2 : chop[first] := 0 & chop[second] := 0 & st := 0;"
}

mulcounter() {
    local m=$((1 << n))
    echo "KRM mul$n"
    echo "VAR"
    echo "  x : 0..$((m - 1));"
    echo "INIT"
    echo "  x = 1"
    echo "TRANS"
    echo "  TRUE : x := (x * 3) % $m;"
    echo "SPEC"
    echo "  AG(x != 0);"
    echo "  AG(EF(x = 1))"
}

# One transition per disc and move (from peg a to peg b): the smaller discs
# all lie on the third peg.
hanoi() {
    local i j a b c start=() goal=() g
    echo "KRM hanoi$n"
    echo "VAR"
    echo "  d[0..$((n - 1))] : 0..2;"
    for ((i = 0; i < n; i++)); do
        start+=("d[$i] = 0")
        goal+=("d[$i] = 2")
    done
    echo "INIT"
    echo "  $(conj "${start[@]}")"
    echo "TRANS"
    for ((i = 0; i < n; i++)); do
        for a in 0 1 2; do
            for b in 0 1 2; do
                [ "$a" != "$b" ] || continue
                c=$((3 - a - b))
                g=("d[$i] = $a")
                for ((j = 0; j < i; j++)); do
                    g+=("d[$j] = $c")
                done
                echo "  $(conj "${g[@]}") : d[$i] := $b;"
            done
        done
    done
    echo "SPEC"
    echo "  AG(!($(conj "${goal[@]}")))"
}

case $kind in
hanoi) hanoi ;;
ring) ring ;;
mulcounter) mulcounter ;;
fairring) ring fair ;;
phil) phil ;;
mutex) mutex ;;
philo) philo ;;
philoforks) philo forksfirst ;;
counter) counter ;;
*) usage ;;
esac
