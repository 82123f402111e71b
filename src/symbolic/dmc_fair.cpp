// The E-operators on state sets under the fairness sets of ggt (E X, E F,
// E U, E R, E G, Emerson-Lei for E G with several sets) and the fair states
// they range over, computed on first demand and cached per program. The
// general evaluation and the shape searches (dmc) and the deadlock check
// (dmc_reach) call them.
#include "symbolic/dmc_fair.h"

#include "symbolic/dmc_util.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

static constexpr tbd T = TBDtau;

static bool hasfair() { return ggt->fair != nullptr && ggt->fair[0] != TBDnone; }

// The fair states, computed (which may collect) while the operands are kept.
static tbd fairwith(std::initializer_list<tbd> live)
{
    for (tbd x : live)
        TBDkp(x);
    tbd fair = DMCfairstates();
    for (tbd x : live)
        TBDdr(x);
    return fair;
}

/* ---------------------------------------------------------------------
   Fair states
   --------------------------------------------------------------------- */

// EG true under the fairness sets, for the program it was computed for. The
// cache answers for that program only, so a program installed in ggt for a
// while (a procedure program) never sees another program's fair states, nor
// a program of a later store (after TBDmmreset) the sets of an earlier one.
static const tbdprg *fairprg = nullptr;
static uint64_t fairgen = 0;
static tbd fairset = TBDnone;

static tbd faircached() { return fairprg == ggt && fairgen == TBDmmgeneration() ? fairset : TBDnone; }

tbd DMCfairstates() { return hasfair() ? DMCeg(T) : T; }

/* ---------------------------------------------------------------------
   E-operators on sets
   --------------------------------------------------------------------- */

// Every loop below may collect after its repeat test (the new set is then
// tagged): its other sets are protected for that moment.

tbd DMCex(tbd q)
{
    tbd fair = fairwith({q});
    return TBDbw(TBDcn(q, fair));
}

tbd DMCef(tbd q)
{
    tbd C = TBDcn(q, fairwith({q}));
    tbd Z = C;
    for (;;) {
        Z = TBDds(C, TBDbw(Z));
        if (DMCrepeated(Z))
            return Z;
        DMCgcpoint({C});
    }
}

tbd DMCeu(tbd p, tbd q)
{
    tbd C = TBDcn(q, fairwith({p, q}));
    tbd Z = C;
    for (;;) {
        Z = TBDds(C, TBDcn(p, TBDbw(Z)));
        if (DMCrepeated(Z))
            return Z;
        DMCgcpoint({C, p});
    }
}

tbd DMCer(tbd p, tbd q)
{
    if (!hasfair()) {
        tbd Z = q;
        for (;;) {
            Z = TBDcn(q, TBDds(p, TBDbw(Z)));
            if (DMCrepeated(Z))
                return Z;
            DMCgcpoint({p, q});
        }
    }
    // q holds along a fair path for ever, or until a fair state where p and
    // q hold together.
    tbd C = TBDcn(TBDcn(q, p), fairwith({p, q}));
    tbd Z = C;
    for (;;) {
        Z = TBDds(C, TBDcn(q, TBDbw(Z)));
        if (DMCrepeated(Z))
            break;
        DMCgcpoint({C, q});
    }
    TBDkp(Z);
    tbd r = TBDds(DMCeg(q), Z);
    TBDdr(Z);
    return r;
}

tbd DMCeg(tbd p)
{
    if (p == T && faircached() != TBDnone)
        return faircached();
    if (hasfair()) {
        int n = 0;
        while (ggt->fair[n] != TBDnone)
            n++;
        tbd r = DMCegik(p, 0, n);
        if (p == T) {
            TBDkp(r);
            fairprg = ggt;
            fairgen = TBDmmgeneration();
            fairset = r;
        }
        return r;
    }
    tbd Z = p;
    for (;;) {
        Z = TBDcn(p, TBDbw(Z));
        if (DMCrepeated(Z))
            return Z;
        DMCgcpoint({p});
    }
}

// Greatest fixpoint of Z = p & AND_i EX E[p U (Z & Fi)]; the outer loop stops
// when Z lies inside the new bound D (Z only shrinks, so then Z = D).
tbd DMCegik(tbd p, int first, int end)
{
    tbd Z = T;
    for (;;) {
        TBDkp(Z);
        tbd D = DMCkept(p);
        for (int i = first; i < end; i++) {
            tbd C = TBDcn(Z, ggt->fair[i]);
            tbd Y = C;
            for (;;) {
                Y = TBDds(C, TBDcn(p, TBDbw(Y)));
                if (DMCrepeated(Y))
                    break;
                DMCgcpoint({C, p}); // Z and D are kept
            }
            tbd next = TBDcn(D, TBDbw(Y));
            TBDkp(next);
            TBDdr(D);
            D = next;
            DMCgcpoint({p});
        }
        int done = TBDmp(TBDcn(Z, TBDng(D)));
        TBDdr(Z);
        TBDdr(D);
        if (done)
            return Z;
        Z = D;
    }
}
