// Property checking over the symbolic program ggt: the shape dispatch of dmc,
// the general fair-CTL evaluation (m2prop, m2prope) over the E-operators of
// dmc_fair.cpp, and the three searches that decide common shapes without
// the general fixpoints.
//
// Run control calls dmc once per run. Every set that m2prop returns stays
// registered as a root of the store until the process ends.
#include "symbolic/dmc.h"

#include "base/context.h"
#include "base/util.h"
#include "formula/tlf.h"
#include "base/report.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

#include <cstdio>

static constexpr tbd T = TBDtau;

// Operators are recognised by the first character of the label.
static char op(const tree *t) { return t ? t->label[0] : '\0'; }

static tbd initset() { return ggt->init != TBDnone ? ggt->init : T; }

/* ---------------------------------------------------------------------
   General evaluation
   --------------------------------------------------------------------- */

// E g when neg is 0, E !g when neg is 1 (the negation pushed through the
// path operator: !X q = X !q, !F q = G !q, !G q = F !q, !(p U q) = !p R !q,
// !(p R q) = !p U !q). Formulas in negation normal form have no "!" above a
// path operator; this takes the ones that are not, as m2prop is given them
// by other callers.
static tbd epath(tree *g, int neg)
{
    while (op(g) == '!') {
        g = g->right;
        neg = !neg;
    }
    char o = op(g);
    if (neg) {
        switch (o) {
        case 'F': o = 'G'; break;
        case 'G': o = 'F'; break;
        case 'U': o = 'R'; break;
        case 'R': o = 'U'; break;
        default: break;
        }
    }
    auto operand = [neg](tree *f) { return neg ? TBDng(m2prop(f)) : m2prop(f); };
    tbd r;
    switch (o) {
    case 'X':
        r = DMCex(operand(g->right));
        break;
    case 'F':
        r = DMCef(operand(g->right));
        break;
    case 'G':
        r = DMCeg(operand(g->right));
        break;
    case 'U': {
        // The right operand first (kept while the left one is evaluated).
        tbd q = DMCkept(operand(g->right));
        r = DMCeu(operand(g->left), q);
        TBDdr(q);
        break;
    }
    case 'R': {
        tbd q = DMCkept(operand(g->right));
        r = DMCer(operand(g->left), q);
        TBDdr(q);
        break;
    }
    default:
        // E or A over something that is not a path operator (E (p & q), or a
        // path formula combined with a connective): no CTL formula.
        fatal("property not in CTL");
    }
    return DMCkept(r);
}

tbd m2prope(tree *g) { return epath(g, 0); }

tbd m2prop(tree *f)
{
    switch (op(f)) {
    case '!':
        return DMCkept(TBDng(m2prop(f->right)));
    case '&': {
        // The right operand first.
        tbd r = m2prop(f->right);
        return DMCkept(TBDcn(m2prop(f->left), r));
    }
    case '|': {
        tbd r = m2prop(f->right);
        return DMCkept(TBDds(m2prop(f->left), r));
    }
    case 'A': {
        // A g is the complement of E of the negation of g: the tree is
        // negated in place for the evaluation (its root stays, relabelled
        // "E") and negated back afterwards.
        TLFnegate(f);
        tbd e = m2prop(f);
        TLFnegate(f);
        return DMCkept(TBDng(e));
    }
    case 'E':
        return m2prope(f->right);
    default:
        return DMCkept(TPfml(ggt, f));
    }
}

/* ---------------------------------------------------------------------
   Searches for the special shapes
   --------------------------------------------------------------------- */

int optDMCef(tbd S, tbd Q)
{
    tbd R = TBDcn(S, TBDng(Q)); // start states not met yet
    tbd A = Q;                  // union of the layers
    tbd L = Q;                  // last layer
    for (;;) {
        L = TBDbw(L);
        R = TBDcn(R, TBDng(L));
        if (TBDmp(R)) {
            DMCuntag();
            return 1;
        }
        A = TBDds(A, L);
        if (DMCrepeated(A))
            return 0;
        DMCgcpoint({R, L});
    }
}

int DMCpAF(tbd S, tbd B)
{
    int k = 0;
    tbd X = TBDcn(S, B);
    for (;;) {
        reportprogress(1, k);
        reportprogress(0, k);
        // A set of B-states came back: some path stays in B for ever.
        if (DMCrepeated(X))
            return 0;
        if (TBDmp(X)) {
            DMCuntag();
            return 1;
        }
        DMCgcpoint({B});
        X = TBDcn(TBDfw(X), B);
        k++;
    }
}

int DMCmixagaf(tbd I, tbd P, tbd B)
{
    TBDkp(P);
    TBDkp(B);
    tbd R = TBDrset(I);
    int r = DMCpAF(TBDcn(R, P), B);
    TBDdr(P);
    TBDdr(B);
    return r;
}

/* ---------------------------------------------------------------------
   Shape tests and dispatch
   --------------------------------------------------------------------- */

static bool nofair(const tbdprg *p) { return p->fair == nullptr || p->fair[0] == TBDnone; }

// The operand of the temporal operator t under the quantifier q at the top of
// f ("A" "G" x gives x), or NULL.
static tree *under(tree *f, char q, char t)
{
    if (op(f) == q && op(f->right) == t)
        return f->right->right;
    return nullptr;
}

tree *DMCisef(tree *property) { return under(property, 'E', 'F'); }

tree *DMCismixag(tbdprg *p, tree *property) { return nofair(p) ? under(property, 'A', 'G') : nullptr; }

tree *DMCismixaf(tbdprg *p, tree *property) { return nofair(p) ? under(property, 'A', 'F') : nullptr; }

tree *DMCismixagaf(tbdprg *p, tree *property)
{
    tree *b = DMCismixag(p, property);
    if (!b)
        return nullptr;
    if (op(b) == '|' && under(b->right, 'A', 'F'))
        return b;
    if (under(b, 'A', 'F'))
        return b;
    return nullptr;
}

// The property tree is rewritten in place and belongs to the check
// afterwards. Where the check needs the negation of a subformula (the bad
// states of A G b, the states outside l and r of A G (l | A F r), the goal
// avoided by A F r, the failing initial states of the general evaluation),
// it negates that subtree (TLFnegate) and evaluates the negation normal form
// of the result; each rewritten subtree is stored back in its place.
int dmc(tree *property, int alg)
{
    tbdmmopened collecting;
    DMClogstart("DMCstart 0");
    tbd I = initset();
    if (alg >= 0) {
        if (!nofair(ggt) || op(property) != 'A') {
            if (DMCisef(property)) {
                if (!opNOREP)
                    std::printf("REP: ef\n");
                tbd P = DMCfairstates();
                tree *&q = property->right->right;
                q = TLFnnf(q);
                tbd goal = TBDcn(m2prop(q), P);
                return optDMCef(TBDcn(P, I), goal);
            }
        } else if (tree *b = DMCismixagaf(ggt, property)) {
            if (op(b) == '|') {
                // A G (l | A F r): from every reachable state outside l, A F r.
                tree *&l = b->left;
                tree *&r = b->right->right->right;
                l = TLFnnf(TLFnegate(l));
                tbd P = m2prop(l);
                r = TLFnnf(TLFnegate(r));
                return DMCmixagaf(I, P, m2prop(r));
            }
            // A G A F r.
            tree *&r = b->right->right;
            r = TLFnnf(TLFnegate(r));
            return DMCmixagaf(I, T, m2prop(r));
        } else if (DMCismixag(ggt, property)) {
            tree *&b = property->right->right;
            b = TLFnnf(TLFnegate(b));
            return DMCmixag(I, m2prop(b), alg);
        } else if (DMCismixaf(ggt, property)) {
            if (!opNOREP)
                std::printf("REP: af\n");
            tree *&r = property->right->right;
            r = TLFnnf(TLFnegate(r));
            return DMCpAF(I, m2prop(r));
        }
    }
    property = TLFnnf(TLFnegate(property));
    return TBDmp(TBDcn(I, m2prop(property)));
}
