// Images and renamings over the symbolic program ggt: the relational product,
// the renamings, the forward and backward images and the one-state
// selections of counterexample traces. Called by the fixpoint checks,
// reachability, the partial-order search and the counterexample writer.
//
// The relational product never builds the full conjunction: it splits both
// operands on their top variable and combines the two branches of a
// quantified variable at once. A functional program images a set without any
// elimination of unchanged variables or final renaming: the old values of the
// changed variables move to even labels (TBDsprn), the functional relation
// ties the new values on the odd labels to them, and the even labels go.
#include "symbolic/tbdbw.h"

#include "base/deep.h"
#include "base/util.h"
#include "base/report.h"
#include "symbolic/tbdop.h"

#include <climits>
#include <cstdint>
#include <new>
#include <unordered_map>

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

static inline int32_t var(int32_t label) { return label < 0 ? -label : label; }

int DMCprocedurewait = 0;

// ---------------------------------------------------------------------------
// Relational product

// The cofactors of x at variable v: x itself when its variable is larger.
static inline void split(tbd x, int32_t v, tbd &x0, tbd &x1)
{
    const tbdnode X = TBDnd(x);
    if (var(X.label) != v) {
        x0 = x1 = x;
        return;
    }
    x0 = TBDcn(X.c0, X.c2);
    x1 = TBDcn(X.c1, X.c2);
    if (X.label < 0) {
        x0 = TBDng(x0);
        x1 = TBDng(x1);
    }
}

tbd TBDrp(tbd x, tbd y, int q, int b)
{
    if (x == F || y == F)
        return F;
    q = q ? 1 : 0;
    b &= 1;
    if (x == T)
        return q ? TBDng(TBDiterativeabseven(TBDng(y), 1 - b)) : TBDiterativeabseven(y, 1 - b);
    if (y == T)
        return q ? TBDng(TBDiterativeabseven(TBDng(x), 1 - b)) : TBDiterativeabseven(x, 1 - b);
    const int32_t code = TBDOPrpmode(q, b);
    tbd r = TBDmmgetc(code, x, y);
    if (r != TBDnone)
        return r;
    stackcheck("TBDrp");

    int32_t vx = var(TBDnd(x).label), vy = var(TBDnd(y).label);
    int32_t v = vx < vy ? vx : vy;
    tbd x0, x1, y0, y1;
    split(x, v, x0, x1);
    split(y, v, y0, y1);
    tbd lo = TBDrp(x0, y0, q, b);
    if ((v & 1) == b) {
        // Quantified variable: a true (existential) or false (universal) first
        // branch decides the result, which is what the combination would give.
        if (q && lo == T)
            r = T;
        else if (!q && lo == F)
            r = F;
        else {
            tbd hi = TBDrp(x1, y1, q, b);
            r = q ? TBDds(lo, hi) : TBDcn(lo, hi);
        }
    } else {
        tbd hi = TBDrp(x1, y1, q, b);
        r = TBDnewnode(v, lo, hi, T);
    }
    TBDmmputc(code, x, y, r);
    return r;
}

// TBDrn(TBDrp(x, y, 1, 1)) in one pass. The product leaves even labels only,
// and lowering them by one maps its nodes one to one, keeps the order of the
// labels and commutes with the constructor, the negation and the
// conjunction: every node the product would build is built at once with its
// lowered label, and the nodes of the product itself are never made.
tbd TBDrprn(tbd x, tbd y)
{
    if (x == F || y == F)
        return F;
    if (x == T || y == T)
        return TBDrn(TBDrp(x, y, 1, 1));
    tbd r = TBDmmgetc(TBDOPrprn, x, y);
    if (r != TBDnone)
        return r;
    stackcheck("TBDrp");

    int32_t vx = var(TBDnd(x).label), vy = var(TBDnd(y).label);
    int32_t v = vx < vy ? vx : vy;
    tbd x0, x1, y0, y1;
    split(x, v, x0, x1);
    split(y, v, y0, y1);
    tbd lo = TBDrprn(x0, y0);
    if (v & 1) {
        if (lo == T)
            r = T;
        else
            r = TBDds(lo, TBDrprn(x1, y1));
    } else {
        tbd hi = TBDrprn(x1, y1);
        r = TBDnewnode(v - 1, lo, hi, T);
    }
    TBDmmputc(TBDOPrprn, x, y, r);
    return r;
}

// ---------------------------------------------------------------------------
// Renamings

tbd TBDrn(tbd x)
{
    if (TBDisterm(x))
        return x;
    tbd r = TBDmmgetc(TBDOPrn, TBDnone, x);
    if (r != TBDnone)
        return r;
    stackcheck("TBDrn");
    const tbdnode X = TBDnd(x);
    int32_t label = X.label > 0 ? X.label - 1 : X.label + 1;
    tbd r0 = TBDrn(X.c0);
    tbd r1 = TBDrn(X.c1);
    tbd r2 = TBDrn(X.c2);
    r = TBDnewnode(label, r0, r1, r2);
    TBDmmputc(TBDOPrn, TBDnone, x, r);
    return r;
}

// A renaming map as the cache knows it: its id (by address, from 1 upward)
// and, once a caller has told its length, the largest label it renames
// (`last`; no label renamed: 0). Labels grow downwards, so below a node
// whose variable lies past `last` nothing is renamed: the renaming rebuilds
// the node's own fields, which the constructor returns as the node itself.
struct mapinfo {
    uint32_t id;
    int32_t last; // INT32_MAX while the length is not known
};

static mapinfo &mapof(const unsigned char *map)
{
    static std::unordered_map<const unsigned char *, mapinfo> maps;
    try {
        return maps.emplace(map, mapinfo{(uint32_t)maps.size() + 1, INT32_MAX}).first->second;
    } catch (const std::bad_alloc &) {
        fatal("low memory, exit");
    }
}

static tbd sprn(tbd x, const unsigned char *map, const mapinfo &m)
{
    if (TBDisterm(x))
        return x;
    const tbdnode X = TBDnd(x);
    if (var(X.label) > m.last)
        return x;
    tbd r = TBDmmgetc(TBDOPrn, m.id, x);
    if (r != TBDnone)
        return r;
    stackcheck("TBDsprn");
    int32_t label = X.label;
    if (map[var(label)] == 0)
        label += label > 0 ? 1 : -1;
    tbd r0 = sprn(X.c0, map, m);
    tbd r1 = sprn(X.c1, map, m);
    tbd r2 = sprn(X.c2, map, m);
    r = TBDnewnode(label, r0, r1, r2);
    TBDmmputc(TBDOPrn, m.id, x, r);
    return r;
}

tbd TBDsprn(tbd x, const unsigned char *map)
{
    if (TBDisterm(x))
        return x;
    return sprn(x, map, mapof(map));
}

// The map of the labels 0 .. 2n as the renamings know it, its last renamed
// label found on first use.
static const mapinfo &mapofn(const unsigned char *map, int n)
{
    mapinfo &m = mapof(map);
    if (m.last == INT32_MAX) {
        m.last = 0;
        for (int32_t p = 2 * n; p >= 1 && m.last == 0; p--)
            if (map[p] == 0)
                m.last = p;
    }
    return m;
}

// The functional image step TBDrp(TBDsprn(x, map), y, 1, 0) without building
// the renamed copy of x: the renaming maps the nodes of a state set one to
// one, keeps the order of the labels and commutes with the constructor, the
// negation and the conjunction, so the product can split x itself at its
// renamed top label and recurse on x's own cofactors; every node it builds
// is the one the product of the copy builds. Below the last renamed label x
// is its own copy and the plain product takes over. Cached under a code of
// the map.
static tbd rpmap(tbd x, tbd y, const unsigned char *map, const mapinfo &m)
{
    if (x == F || y == F)
        return F;
    if (x == T || var(TBDnd(x).label) > m.last)
        return TBDrp(x, y, 1, 0);
    if (y == T)
        return TBDrp(sprn(x, map, m), T, 1, 0);
    const int32_t code = TBDOPrpmap | (int32_t)m.id;
    tbd r = TBDmmgetc(code, x, y);
    if (r != TBDnone)
        return r;
    stackcheck("TBDrp");

    const tbdnode X = TBDnd(x);
    int32_t vx = var(X.label);
    if (map[vx] == 0)
        vx++;
    int32_t vy = var(TBDnd(y).label);
    int32_t v = vx < vy ? vx : vy;
    tbd x0 = x, x1 = x, y0, y1;
    if (vx == v) {
        x0 = TBDcn(X.c0, X.c2);
        x1 = TBDcn(X.c1, X.c2);
        if (X.label < 0) {
            x0 = TBDng(x0);
            x1 = TBDng(x1);
        }
    }
    split(y, v, y0, y1);
    tbd lo = rpmap(x0, y0, map, m);
    if ((v & 1) == 0) {
        if (lo == T)
            r = T;
        else
            r = TBDds(lo, rpmap(x1, y1, map, m));
    } else {
        tbd hi = rpmap(x1, y1, map, m);
        r = TBDnewnode(v, lo, hi, T);
    }
    TBDmmputc(code, x, y, r);
    return r;
}

// ---------------------------------------------------------------------------
// Images

procseam TBDprocseam = {nullptr, nullptr};

tbd TBDprocforward(tree *call, tbd S)
{
    if (TBDprocseam.forward == nullptr)
        fatal("pc2tbd");
    return TBDprocseam.forward(ggt, call, S);
}

// The states from which the call `call` ends in Tset, asked of the installed
// procedure engine (over ggt).
static tbd callbackward(tree *call, tbd Tset)
{
    if (TBDprocseam.backward == nullptr)
        fatal("pc2tbd");
    return TBDprocseam.backward(ggt, call, Tset);
}

// The image of S under one transition t whose guard is not F: S & guard, the
// states after its procedure call, then its relation. With `defer` and
// DMCprocedurewait set, a transition with a call is not imaged: *stopped is
// set and F returned.
static tbd trsimage(const tbdtrs &t, tbd S, bool defer, bool *stopped)
{
    tbd X = TBDcn(S, t.guard);
    if (t.proc != nullptr) {
        if (defer && DMCprocedurewait) {
            *stopped = true;
            return F;
        }
        X = TBDmp(X) ? F : TBDprocforward(t.proc, X);
    }
    if (ggt->functional && t.frel != TBDnone) {
        if (X == F)
            return F;
        return rpmap(X, t.frel, t.map, mapofn(t.map, ggt->nvars));
    }
    return TBDrprn(X, t.rel);
}

tbd TBDfwtrs(int i, tbd S)
{
    const tbdtrs &t = ggt->trs[i];
    if (t.guard == F)
        return F;
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    bool stopped = false;
    return trsimage(t, S, false, &stopped);
}

tbd TBDfw(tbd S)
{
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    tbd R = F;
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.guard == F)
            continue;
        bool stopped = false;
        tbd Y = trsimage(t, S, true, &stopped);
        if (stopped)
            return R;
        R = TBDds(R, Y);
    }
    return R;
}

static int bwcount = 0; // backward images of the run

tbd TBDbwtrs(int i, tbd S)
{
    const tbdtrs &t = ggt->trs[i];
    if (t.brel == TBDnone)
        return F;
    if (t.proc == nullptr)
        return TBDrprn(S, t.brel);
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    tbd after = TBDrprn(S, t.brelpart);
    if (TBDmp(after))
        return F;
    return TBDcn(t.guard, callbackward(t.proc, after));
}

tbd TBDbwimage(tbd S)
{
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    tbd R = F;
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.brel == TBDnone)
            continue;
        if (t.proc == nullptr) {
            R = TBDds(R, TBDrprn(S, t.brel));
            continue;
        }
        // A call: the states after the call from which the body leads into
        // S, then the calling states that can end the call in them.
        tbd after = TBDrprn(S, t.brelpart);
        if (TBDmp(after))
            continue;
        R = TBDds(R, TBDcn(t.guard, callbackward(t.proc, after)));
    }
    return R;
}

void TBDbwcount()
{
    bwcount++;
    reportprogress(1, bwcount);
    reportprogress(0, bwcount);
}

tbd TBDbw(tbd S)
{
    TBDbwcount();
    return TBDbwimage(S);
}

// ---------------------------------------------------------------------------
// Selections

tbd TBDfwSelectOne(tbd S, tbd Tset, int *out)
{
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.guard == F)
            continue;
        bool stopped = false;
        tbd Y = TBDcn(trsimage(t, S, false, &stopped), Tset);
        if (!TBDmp(Y)) {
            *out = i;
            return TBDone(Y);
        }
    }
    fatal("TBDfwSelectOne");
}

tbd TBDbwSelectOne(tbd Tset, tbd S, int *out)
{
    tbdmmheld hold; // a procedure call must not collect the sets of the image
    // Transitions without a call: their predecessors come from the backward
    // relation.
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.guard == F || t.proc != nullptr)
            continue;
        tbd P = t.brel != TBDnone ? TBDrprn(Tset, t.brel) : F;
        P = TBDcn(P, S);
        if (!TBDmp(P)) {
            *out = i;
            return TBDone(P);
        }
    }
    // Transitions with a call can only be imaged forwards: fix one variable at
    // a time to a value from which some state of Tset is still reached.
    const tree *lastcall = nullptr;
    const int n = ggt->nvars;
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.guard == F || t.proc == nullptr)
            continue;
        tbd C = S;
        bool given = false;
        for (int32_t j = 1; j <= 2 * n - 1 && !given; j += 2) {
            bool fixed = false;
            for (int32_t l : {j, -j}) {
                tbd C1 = TBDcn(TBDrestrict(C, l), TBDap(l));
                tbd X = TBDcn(C1, t.guard);
                if (TBDmp(X))
                    continue;
                tree *call = t.proc == lastcall ? nullptr : t.proc;
                lastcall = t.proc;
                tbd D = TBDcn(TBDrprn(TBDprocforward(call, X), t.rel), Tset);
                if (!TBDmp(D)) {
                    C = C1;
                    fixed = true;
                    break;
                }
            }
            if (!fixed)
                given = true;
        }
        if (!given) {
            *out = i;
            return TBDone(C);
        }
    }
    fatal("TBDbwSelectOne");
}
