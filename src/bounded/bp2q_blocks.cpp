// Building blocks of the QBF encodings: conversion between propositional
// trees and `qmdata` formulas, negation, composition, the quantifier-kind
// mask, the relabelling of a formula onto particular states, and the
// bound-0 simplification of path formulas that both the QBF encodings and
// the bound-0 check of the QBF modes (on the SAT side) use.
#include "bounded/bp2q.h"

#include "base/util.h"
#include "bounded/bp2s_util.h"
#include "formula/tlf.h"
#include "solvers/q0cnf.h"
#include "formula/tree_build.h"

#include <cstdlib>
#include <vector>

using namespace bp2sutil;

/* ---------------------------------------------------------------------
   Trees and formulas
   --------------------------------------------------------------------- */

// The literal of an atom or "!" over an atom: the number its label begins
// with (0 when it begins with no digit).
static int atomliteral(const tree *t)
{
    bool negative = isop(t, '!');
    if (negative)
        t = t->right;
    long long v = 0;
    for (const char *s = t ? t->label : ""; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + (*s - '0');
        if (v > 0x7fffffff)
            fatal("tree2md");
    }
    return negative ? -static_cast<int>(v) : static_cast<int>(v);
}

qmdata *tree2md(const tree *t)
{
    // An explicit stack: TRANS is a chain of "|" nested to the left, other
    // formulas nest to the right, and either may be long.
    qmdata *root = nullptr;
    std::vector<std::pair<const tree *, qmdata **>> todo;
    if (t)
        todo.emplace_back(t, &root);
    while (!todo.empty()) {
        auto [x, hole] = todo.back();
        todo.pop_back();
        if (isop(x, '&') || isop(x, '|')) {
            qmdata *y = qmdnew(isop(x, '&') ? QMDand : QMDor);
            y->next = qmdcell(nullptr);
            *hole = y;
            if (x->right)
                todo.emplace_back(x->right, &y->next->child);
            if (x->left)
                todo.emplace_back(x->left, &y->child);
        } else if (isop(x, '^')) {
            *hole = qmdnew(QMDor, {1, -1});
        } else if (isop(x, '_')) {
            *hole = qmdnew(QMDand, {1, -1});
        } else {
            int l = atomliteral(x);
            *hole = l ? qmdnew(QMDor, {l}) : qmdnew(QMDor);
        }
    }
    return root;
}

// The neutral constant of "&" ("^") or of "|" ("_").
static tree *neutral(const char *op) { return treeconst(op[0] == '&' ? 1 : 0); }

tree *maketree1(const char *op, const int *lits)
{
    int n = intlen(lits);
    tree *acc = neutral(op);
    for (int i = n; i-- > 0;) {
        int v = lits[i];
        tree *leaf = treenum(v > 0 ? v : -v);
        if (v < 0)
            leaf = treecompose("!", nullptr, leaf);
        acc = treecompose(op, leaf, acc);
    }
    return acc;
}

tree *maketree2(const char *op, const qmdata *first, const qmdata *cell)
{
    if (!first)
        return neutral(op);
    std::vector<const qmdata *> subs{first};
    for (; cell; cell = cell->next)
        subs.push_back(cell->child);
    // A cell without a sub-formula ends the chain with the neutral constant.
    size_t n = 1;
    while (n < subs.size() && subs[n])
        n++;
    tree *acc = n < subs.size() ? neutral(op) : nullptr;
    for (size_t i = n; i-- > 0;)
        acc = acc ? treecompose(op, md2tree(subs[i]), acc) : md2tree(subs[i]);
    return acc;
}

tree *md2tree(const qmdata *f)
{
    while (f && f->items && (f->items[0] == QMDall || f->items[0] == QMDexists))
        f = f->child;
    if (!f || !f->items)
        return nullptr;
    const char *op = f->items[0] == QMDand ? "&" : "|";
    return treecompose(op, maketree1(op, f->items + 1), maketree2(op, f->child, f->next));
}

/* ---------------------------------------------------------------------
   Negation, composition and the kind mask
   --------------------------------------------------------------------- */

qmdata *mdnegate(qmdata *f)
{
    qmdeach(f, [](qmdata *x) {
        int &kind = x->items[0];
        switch (kind) {
        case QMDall: kind = QMDexists; return;
        case QMDexists: kind = QMDall; return;
        case QMDand: kind = QMDor; break;
        case QMDor: kind = QMDand; break;
        default: return;
        }
        for (int *p = x->items + 1; *p; p++)
            *p = -*p;
    });
    return f;
}

qmdata *mdcompose(int kind, qmdata *x, qmdata *y)
{
    if (!x)
        return y;
    if (!y)
        return x;
    if (kind == 'I') {
        mdnegate(x);
        kind = QMDor;
    }
    qmdata *r = qmdnew(kind);
    r->child = x;
    r->next = qmdcell(y);
    return r;
}

int md2treetype(const qmdata *f)
{
    int mask = 0;
    qmdeach(f, [&](const qmdata *x) {
        if (x->items[0] == QMDall)
            mask |= 1;
        else if (x->items[0] == QMDexists)
            mask |= 2;
    });
    return mask;
}

/* ---------------------------------------------------------------------
   Relabelling
   --------------------------------------------------------------------- */

// Every non-zero entry of every list gets f(|x|) added to its magnitude.
template <typename F>
static void shiftentries(qmdata *formula, F add)
{
    qmdeach(formula, [&](qmdata *x) {
        for (int *p = x->items + 1; *p; p++) {
            long long a = *p < 0 ? -static_cast<long long>(*p) : *p;
            long long v = a + add(a);
            if (v <= 0 || v > 0x7fffffff)
                fatal("bp2q variable");
            *p = *p < 0 ? -static_cast<int>(v) : static_cast<int>(v);
        }
    });
}

void mdstep1(qmdata *f, int a, int b, int n)
{
    shiftentries(f, [=](long long x) { return x <= n ? a : b; });
}

void mdrepl(qmdata *f, int s, int t, int n)
{
    long long lo = static_cast<long long>(s) * n, hi = lo + n, by = static_cast<long long>(t - s) * n;
    shiftentries(f, [=](long long x) { return x > lo && x <= hi ? by : 0; });
}

/* ---------------------------------------------------------------------
   Bound 0
   --------------------------------------------------------------------- */

tree *k0simplify(tree *f)
{
    if (!f)
        return nullptr;
    if ((isop(f, 'A') || isop(f, 'E')) && f->right) {
        const tree *op = f->right;
        tree *r = nullptr;
        bool reduced = true;
        if (isop(op, 'F') && !isop(op->right, 'G'))
            r = k0simplify(treecopy(op->right));
        else if (isop(op, 'F') || isop(op, 'G') || isop(op, 'X'))
            r = treeconstab(0, 1);
        else if (isop(op, 'R'))
            r = mk('&', k0simplify(treecopy(op->left)), k0simplify(treecopy(op->right)));
        else if (isop(op, 'U'))
            r = k0simplify(treecopy(op->right));
        else
            reduced = false;
        if (reduced) {
            treefree(f);
            return r;
        }
    }
    f->left = k0simplify(f->left);
    f->right = k0simplify(f->right);
    return f;
}

tree *k0simplify1(tree *f, int flag)
{
    if (!f)
        return nullptr;
    if (isop(f, 'A') || isop(f, 'E')) {
        tree *old = f->right;
        f->right = k0simplify(treecopy(old));
        treefree(old);
        f->label[0] = flag ? 'A' : 'E';
        return f;
    }
    f->left = k0simplify1(f->left, flag);
    f->right = k0simplify1(f->right, flag);
    return f;
}

tree *k0simplify2(tree *f, int polarity)
{
    if (polarity)
        return k0simplify1(f, 1);
    return TLFnegate(k0simplify1(TLFnegate(f), 0));
}

tree *k0fair(tree *f, int polarity)
{
    if (!f)
        return nullptr;
    if (isop(f, polarity ? 'E' : 'A')) {
        treefree(f);
        return treeconst(polarity ? 0 : 1);
    }
    f->left = k0fair(f->left, polarity);
    f->right = k0fair(f->right, polarity);
    return f;
}
