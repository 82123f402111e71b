// Helpers shared by the SAT encoders (bp2s*.cpp): node tests, leaf shifts
// and right-nested chains.  Internal to the bounded encodings.
#pragma once

#include "base/tree.h"
#include "base/util.h"
#include "bounded/bdef.h"
#include "formula/tree_build.h"

#include <climits>
#include <cstring>
#include <vector>

namespace bp2sutil {

// The node's label is the one-character operator c.
inline bool isop(const tree *t, char c) { return t && t->label[0] == c && t->label[1] == '\0'; }
inline bool isnum(const tree *t) { return t && isdigitc(t->label[0]); }
inline tree *mk(char op, tree *l, tree *r)
{
    char s[2] = {op, '\0'};
    return treecompose(s, l, r);
}

// The operands of the chain of `op` nodes at t, in order (left to right),
// into ops (emptied first); T is tree or const tree.
template <class T>
void chainoperands(T *t, char op, std::vector<T *> &ops)
{
    ops.clear();
    std::vector<T *> todo{t};
    while (!todo.empty()) {
        T *u = todo.back();
        todo.pop_back();
        if (isop(u, op)) {
            todo.push_back(u->right);
            todo.push_back(u->left);
        } else {
            ops.push_back(u);
        }
    }
}

// A copy of the leaf (or of any subtree the encodings do not look into)
// with every variable number moved up by `add`.  A shift that would leave
// the int range is a state index outside every path.
inline tree *shifted(const tree *f, long long add)
{
    if (add < 0 || add > INT_MAX)
        fatal("bp2s state");
    if (BDEFany())
        return BDEFshift(f, add);
    return treeaddnumber(treecopy(f), static_cast<int>(add));
}

// d + t*h as a path count; past the int range the encoding cannot number
// its paths.
inline int offset(int d, long long t, long long h)
{
    long long v = d + t * h;
    if (h < 0 || t < 0 || v > INT_MAX)
        fatal("bp2s paths");
    return static_cast<int>(v);
}

// The leaf at position e of path c (path 0: outside every quantifier; at
// k = 0 every leaf belongs to state 0).
inline tree *leafat(const tree *f, int k, int N, int c, int e)
{
    if (e < 0 || e > k)
        fatal("bp2s state");
    long long s = (k != 0 && c != 0) ? (c - 1LL) * (k + 1LL) + e : e;
    return shifted(f, s * N);
}

// The count n of a bounded G (its left child), read up to just past k.
inline long long boundedcount(const tree *g, int k)
{
    long long n = 0;
    for (const char *s = g->left->label; isdigitc(*s) && n <= k; s++)
        n = n * 10 + (*s - '0');
    return n;
}

// The chain op(e[0], op(e[1], .. e[n-1])) nested to the right; NULL for an
// empty list.
inline tree *chainright(const std::vector<tree *> &e, char op)
{
    tree *acc = nullptr;
    for (size_t i = e.size(); i-- > 0;)
        acc = acc ? mk(op, e[i], acc) : e[i];
    return acc;
}

}  // namespace bp2sutil

// The formulas of a ";"-list (the fairness constraints), in order.
std::vector<const tree *> fairlist(const tree *fairness);
