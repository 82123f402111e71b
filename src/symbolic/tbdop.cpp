// Diagram construction and Boolean operations: the normalising constructor,
// negation, literals, conjunction, disjunction, cofactor and complement-free
// form. Called by every unit of the symbolic engine; all nodes come from the
// store (tbdmm), memoised results go through its operation cache.
//
// Each memoised operation first handles its shortcuts, then looks its key up
// in the cache, computes the result from the operands' children on a miss
// and stores it under the same key. The cache never
// changes a result, only saves its recomputation: every operation is a fixed
// function of the operand nodes.
#include "symbolic/tbdop.h"

#include "base/deep.h"

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

static inline int32_t var(int32_t label) { return label < 0 ? -label : label; }

tbd TBDnewnode(int32_t a, tbd c0, tbd c1, tbd c2)
{
    for (;;) {
        // The node is false (its negation true).
        if (c0 == F && c1 == F)
            return a > 0 ? F : T;
        if (c2 == F)
            return a > 0 ? F : T;
        // Both branch clauses are empty: the node is c2.
        if (c0 == T && c1 == T) {
            if (a > 0)
                return c2;
            if (c2 == T)
                return F;
            const tbdnode &n = TBDnd(c2);
            a = -n.label;
            c0 = n.c0;
            c1 = n.c1;
            c2 = n.c2;
            continue;
        }
        // Equal branches and no common part: the node is c0.
        if (c0 != T && c0 == c1 && c2 == T) {
            if (a > 0)
                return c0;
            const tbdnode &n = TBDnd(c0);
            a = -n.label;
            c0 = n.c0;
            c1 = n.c1;
            c2 = n.c2;
            continue;
        }
        // (v, A, F, T) is !v & A, (v, F, B, T) is v & B: move the rest to c2.
        if (c1 == F && c0 != T && c2 == T) {
            c1 = F;
            c2 = c0;
            c0 = T;
            continue;
        }
        if (c0 == F && c1 != T && c2 == T) {
            c0 = F;
            c2 = c1;
            c1 = T;
            continue;
        }
        // A branch equal to the common part adds nothing.
        if (c1 == c2 && c2 != T) {
            c1 = T;
            continue;
        }
        if (c0 == c2 && c2 != T) {
            c0 = T;
            continue;
        }
        // Negated single clauses become positive nodes.
        if (c0 == T && c2 == T && a < 0) {
            a = -a;
            c0 = F;
            c1 = TBDng(c1);
            continue;
        }
        if (c1 == T && c2 == T && a < 0) {
            a = -a;
            c0 = TBDng(c0);
            c1 = F;
            continue;
        }
        return TBDmmunique(a, c0, c1, c2);
    }
}

tbd TBDng(tbd x)
{
    if (x == F)
        return T;
    if (x == T)
        return F;
    // The negation is kept in the node once computed: the constructor would
    // rebuild the very same node. When no rule of the constructor applied,
    // the negation is x with the opposite label, and its own negation is x
    // again (x's fields come back unchanged from the constructor).
    tbdnode &n = TBDnd(x);
    if (n.neg != TBDnone)
        return n.neg;
    stackcheck("TBDng");
    tbd r = TBDnewnode(-n.label, n.c0, n.c1, n.c2);
    n.neg = r;
    if (!TBDisterm(r)) {
        tbdnode &m = TBDnd(r);
        if (m.neg == TBDnone && m.label == -n.label && m.c0 == n.c0 && m.c1 == n.c1 && m.c2 == n.c2)
            m.neg = x;
    }
    return r;
}

tbd TBDngpos(tbd x) { return TBDng(x); }

tbd TBDap(int32_t l)
{
    if (l > 0)
        return TBDnewnode(l, F, T, T);
    return TBDnewnode(-l, T, F, T);
}

int TBDcase(int32_t a, int32_t b)
{
    int32_t va = var(a), vb = var(b);
    if (va == vb)
        return (a > 0 ? 2 : 0) + (b > 0 ? 1 : 0);
    if (va < vb)
        return a < 0 ? 4 : 5;
    return b < 0 ? 6 : 7;
}

// The cofactor of node n at its own variable: false branch (bit 0) or true
// branch (bit 1), each conjoined with the common part and negated for a
// negative node.
static tbd cofactor(const tbdnode &n, int bit)
{
    tbd r = TBDcn(bit ? n.c1 : n.c0, n.c2);
    return n.label < 0 ? TBDng(r) : r;
}

tbd TBDcn(tbd x, tbd y)
{
    if (x == F)
        return x;
    if (y == T)
        return x;
    if (y == F || x == T)
        return y;
    if (x == y)
        return x;
    tbd r = TBDmmgetc(TBDOPcn, x, y);
    if (r != TBDnone)
        return r;
    stackcheck("TBDcn");

    const tbdnode X = TBDnd(x);
    const tbdnode Y = TBDnd(y);
    switch (TBDcase(X.label, Y.label)) {
    case 3: {
        // Three independent conjunctions follow: start loading the buckets of
        // the later two while the first one runs.
        TBDmmprefetchc(TBDOPcn, X.c1, Y.c1);
        TBDmmprefetchc(TBDOPcn, X.c2, Y.c2);
        tbd r0 = TBDcn(X.c0, Y.c0);
        tbd r1 = TBDcn(X.c1, Y.c1);
        tbd r2 = TBDcn(X.c2, Y.c2);
        r = TBDnewnode(X.label, r0, r1, r2);
        break;
    }
    case 0:
    case 1:
    case 2: {
        // x & y split on the common variable, built as a negated node.
        tbd x0 = cofactor(X, 0), y0 = cofactor(Y, 0);
        tbd r0 = TBDng(TBDcn(x0, y0));
        tbd x1 = cofactor(X, 1), y1 = cofactor(Y, 1);
        tbd r1 = TBDng(TBDcn(x1, y1));
        r = TBDnewnode(-var(X.label), r0, r1, T);
        break;
    }
    case 5:
        r = TBDnewnode(X.label, X.c0, X.c1, TBDcn(X.c2, y));
        break;
    case 7:
        r = TBDnewnode(Y.label, Y.c0, Y.c1, TBDcn(Y.c2, x));
        break;
    case 4: {
        // not(not x | not y), with not x's clauses distributed over y.
        tbd r0 = TBDng(TBDcn(y, TBDng(X.c0)));
        tbd r1 = TBDng(TBDcn(y, TBDng(X.c1)));
        tbd r2 = TBDng(TBDcn(y, TBDng(X.c2)));
        r = TBDnewnode(X.label, r0, r1, r2);
        break;
    }
    default: { // 6
        tbd r0 = TBDng(TBDcn(x, TBDng(Y.c0)));
        tbd r1 = TBDng(TBDcn(x, TBDng(Y.c1)));
        tbd r2 = TBDng(TBDcn(x, TBDng(Y.c2)));
        r = TBDnewnode(Y.label, r0, r1, r2);
        break;
    }
    }
    TBDmmputc(TBDOPcn, x, y, r);
    return r;
}

tbd TBDds(tbd x, tbd y) { return TBDng(TBDcn(TBDng(x), TBDng(y))); }

tbd TBDrestrict(tbd x, int32_t l)
{
    if (TBDisterm(x))
        return x;
    const tbdnode X = TBDnd(x);
    int32_t c = var(l), v = var(X.label);
    // The variable cannot occur below x.
    if (c < v)
        return x;
    tbd r = TBDmmgetc(TBDOPrestrict, x, (uint32_t)l);
    if (r != TBDnone)
        return r;
    stackcheck("TBDrestrict");
    if (c == v) {
        r = TBDcn(l > 0 ? X.c1 : X.c0, X.c2);
        if (X.label < 0)
            r = TBDng(r);
    } else {
        tbd r0 = TBDrestrict(X.c0, l);
        tbd r1 = TBDrestrict(X.c1, l);
        tbd r2 = TBDrestrict(X.c2, l);
        r = TBDnewnode(X.label, r0, r1, r2);
    }
    TBDmmputc(TBDOPrestrict, x, (uint32_t)l, r);
    return r;
}

tbd TBDpos(tbd x)
{
    if (TBDisterm(x))
        return x;
    tbd r = TBDmmgetc(TBDOPpos, TBDnone, x);
    if (r != TBDnone)
        return r;
    stackcheck("TBDpos");
    const tbdnode X = TBDnd(x);
    if (X.label > 0) {
        tbd r0 = TBDpos(X.c0);
        tbd r1 = TBDpos(X.c1);
        tbd r2 = TBDpos(X.c2);
        r = TBDnewnode(X.label, r0, r1, r2);
    } else {
        // not((v | A) & (!v | B) & C) is (v | not(A & C)) & (!v | not(B & C)).
        int32_t v = -X.label;
        tbd a = TBDng(TBDcn(X.c0, TBDrestrict(X.c2, -v)));
        tbd b = TBDng(TBDcn(X.c1, TBDrestrict(X.c2, v)));
        tbd r0 = TBDpos(a);
        tbd r1 = TBDpos(b);
        r = TBDnewnode(v, r0, r1, T);
    }
    TBDmmputc(TBDOPpos, TBDnone, x, r);
    return r;
}
