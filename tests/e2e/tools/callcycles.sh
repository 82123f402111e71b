#!/usr/bin/env bash
# File-level call graph of a built tree (not part of ctest): for every object
# file of the named source folders, which symbols it defines and which it
# uses (nm), an edge A -> B where A uses a symbol B defines, and the cycles
# (strongly connected groups of files) with the symbols along each edge
# inside a group.  Inline functions and templates (weak symbols) count for
# no file.
#
# Usage: tests/e2e/tools/callcycles.sh [-e] BUILDDIR [FOLDER...]
# FOLDER defaults to "symbolic program"; with -e every edge is listed too.
set -euo pipefail
edges=0
if [ "${1:-}" = "-e" ]; then edges=1; shift; fi
build=$1; shift
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(symbolic program)
objs=()
for d in "${folders[@]}"; do
    while IFS= read -r o; do objs+=("$o"); done \
        < <(find "$build" -path "*/src/$d/*.o" | sort)
done
[ ${#objs[@]} -gt 0 ] || { echo "no object files under $build"; exit 1; }
for o in "${objs[@]}"; do
    f=${o#*/src/}; f=${f%.o}; f=${f%.cpp}
    nm -C --defined-only "$o" | awk -v f="$f" '$2 ~ /^[TDBR]$/ { $1=""; $2=""; sub(/^  /,""); print "D\t" f "\t" $0 }'
    nm -C --undefined-only "$o" | awk -v f="$f" '{ $1=""; sub(/^ /,""); print "U\t" f "\t" $0 }'
done | awk -F'\t' -v edges="$edges" '
    $1 == "D" { def[$3] = $2; next }
    { use[++n] = $2; sym[n] = $3 }
    END {
        for (i = 1; i <= n; i++) {
            b = def[sym[i]]; a = use[i]
            if (b == "" || b == a) continue
            if (!((a, b) in e)) { e[a, b] = sym[i]; node[a]; node[b] }
            else if (length(e[a, b]) < 200) e[a, b] = e[a, b] ", " sym[i]
        }
        for (a in node) for (b in node) r[a, b] = ((a, b) in e)
        for (k in node) for (a in node) if (r[a, k]) for (b in node) if (r[k, b]) r[a, b] = 1
        if (edges) for (k in e) { split(k, p, SUBSEP); print "edge " p[1] " -> " p[2] ": " e[k] }
        for (a in node) {
            if (seen[a] || !r[a, a]) continue
            grp = a; seen[a] = 1
            for (b in node) if (b != a && r[a, b] && r[b, a]) { grp = grp " " b; seen[b] = 1 }
            ncyc++
            print "cycle: " grp
            m = split(grp, g, " ")
            for (i = 1; i <= m; i++) for (j = 1; j <= m; j++)
                if ((g[i], g[j]) in e) print "  " g[i] " -> " g[j] ": " e[g[i], g[j]]
        }
        print (ncyc + 0) " cycle(s)"
    }'
