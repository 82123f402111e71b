// Bit-vector and state-formula builders (see tree_build.h): elementwise
// combination of two bit vectors, equality of state variables and of whole
// state vectors, moving a formula between state windows, dummy constants and
// range constraints.
#include "formula/tree_build.h"

#include "base/util.h"

#include <cstdio>
#include <cstring>
#include <vector>


// A leaf labelled with a (possibly large) number.
static tree *numleaf(long long v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return treecompose(buf, nullptr, nullptr);
}

// The decimal number at the start of a label (saturated far beyond any
// variable number, so the arithmetic below cannot overflow).
static long long leadingnumber(const char *s)
{
    long long v = 0;
    for (; isdigitc(*s); s++)
        if (v < 1000000000000000LL)
            v = v * 10 + (*s - '0');
    return v;
}

static tree *neg(tree *t) { return treecompose("!", nullptr, t); }

/* ---------------------------------------------------------------------
   Combinations of two lists
   --------------------------------------------------------------------- */

// The elements of a list, in order; NULL is one NULL element.
static std::vector<tree *> elements(tree *t)
{
    return t ? listelements(t) : std::vector<tree *>{nullptr};
}

tree *listcombone(listcombfn f, tree *a, tree *b)
{
    std::vector<tree *> ea = elements(a), eb = elements(b);
    tree *acc = nullptr;
    for (size_t i = ea.size(); i-- > 0;)
        acc = f(ea[i], i < eb.size() ? eb[i] : nullptr, acc);
    return acc;
}

// Copies of a and b, the shorter padded at the front (with "_" leaves, or
// with copies of the whole shorter argument), folded and released.
static tree *combine(listcombfn f, const tree *a, const tree *b, bool dist)
{
    int la = listlength(a), lb = listlength(b);
    tree *ca = treecopy(a);
    tree *cb = treecopy(b);
    for (; la < lb; la++)
        ca = treecompose(";", dist ? treecopy(a) : treeconst(0), ca);
    for (; lb < la; lb++)
        cb = treecompose(";", dist ? treecopy(b) : treeconst(0), cb);
    tree *r = listcombone(f, ca, cb);
    treefree(ca);
    treefree(cb);
    return r;
}

tree *listcombine(listcombfn f, const tree *a, const tree *b) { return combine(f, a, b, false); }

tree *listcombinedist(listcombfn f, const tree *a, const tree *b) { return combine(f, a, b, true); }

/* ---------------------------------------------------------------------
   State equalities
   --------------------------------------------------------------------- */

tree *eqstate(int k, int a, int l, int b, int n)
{
    if (n == 0)
        return treeconst(1);
    long long g = n < 0 ? 1 : static_cast<long long>(n) + 1;
    return treecompose("=", numleaf(a + (k - 1LL) * g), numleaf(b + (l - 1LL) * g));
}

// (!x | y) & (x | !y): bits x and y are equal.
static tree *biteq(long long x, long long y)
{
    return treecompose("&", treecompose("|", neg(numleaf(x)), numleaf(y)),
                       treecompose("|", numleaf(x), neg(numleaf(y))));
}

// (x | y) & (!x | !y): bits x and y differ.
static tree *bitne(long long x, long long y)
{
    return treecompose("&", treecompose("|", numleaf(x), numleaf(y)),
                       treecompose("|", neg(numleaf(x)), neg(numleaf(y))));
}

static bool isnumber(const tree *t) { return t && isdigitc(t->label[0]); }

void eqstateconstruct(tree *f, int w)
{
    for (; f; f = f->right) {
        bool eq = std::strcmp(f->label, "=") == 0;
        bool ne = std::strcmp(f->label, "B") == 0;
        if ((eq || ne) && isnumber(f->left) && isnumber(f->right)) {
            long long a = leadingnumber(f->left->label) * w;
            long long b = leadingnumber(f->right->label) * w;
            tree *r = eq ? biteq(a + 1, b + 1) : bitne(a + 1, b + 1);
            for (int i = 2; i <= w; i++)
                r = eq ? treecompose("&", r, biteq(a + i, b + i)) : treecompose("|", r, bitne(a + i, b + i));
            treereplace(f, r);
            return;  // the nodes just built are not visited
        }
        eqstateconstruct(f->left, w);
    }
}

/* ---------------------------------------------------------------------
   Variable numbers
   --------------------------------------------------------------------- */

// Adds k to every number label above `limit` (no limit when `all`).
static void addnumbers(tree *t, long long k, long long limit, bool all)
{
    for (; t; t = t->right) {
        if (isdigitc(t->label[0])) {
            long long v = leadingnumber(t->label);
            if (all || v > limit)
                std::snprintf(t->label, sizeof t->label, "%lld", v + k);
        }
        addnumbers(t->left, k, limit, all);
    }
}

tree *treeaddnumber(tree *t, int k)
{
    addnumbers(t, k, 0, true);
    return t;
}

tree *treeaddnumberconditional(tree *t, int k, int limit)
{
    addnumbers(t, k, limit, false);
    return t;
}

tree *treetr(const tree *formula, int a, int b, int c)
{
    tree *t = treecopy(formula);
    addnumbers(t, static_cast<long long>(a) * c, 0, true);
    addnumbers(t, (b - a - 1LL) * c, static_cast<long long>(c) * (a + 1LL), false);
    return t;
}

/* ---------------------------------------------------------------------
   Constants and range constraints
   --------------------------------------------------------------------- */

tree *treeconstab(int flag, int m)
{
    char x[24];
    std::snprintf(x, sizeof x, "%ix", m);
    tree *v = treecompose(x, nullptr, nullptr);
    return treecompose(flag ? "|" : "&", v, neg(treecompose(x, nullptr, nullptr)));
}

tree *treevarconstr(const char *name, int lo, int hi)
{
    tree *upper = treecompose("{", treecompose(name, nullptr, nullptr), treenum(hi));
    if (lo == 0)
        return upper;
    return treecompose("&", treecompose("{", treenum(lo), treecompose(name, nullptr, nullptr)), upper);
}
