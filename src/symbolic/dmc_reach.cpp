// Reachability, invariance and deadlock checks over the symbolic program
// ggt: the invariance check A G b by forward search with an error test on
// the way (DMCmixag; one search loop DMCinvariance for the full search
// TBDrsetckerror and the reduced TBDrsetckerrorpo), reachability with
// deferred procedure calls (TBDrset) and the deadlock-freeness and totality
// checks (dmcDFTT).
//
// dmc sends A G b here when the model has no fairness sets; run control
// calls dmcDFTT for "-ck df" and "-ck tt". The invariance search registers
// every layer in the counterexample store on ggt, so that a failure can be
// turned into a trace (cex.h); a failing deadlock check leaves the
// deadlocked states there.
#include "symbolic/dmc.h"

#include "base/util.h"
#include "symbolic/cex.h"
#include "symbolic/po.h"
#include "symbolic/sym.h"
#include "base/report.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

static constexpr tbd T = TBDtau;
static constexpr tbd F = TBDomg;

static void progresspair(int k)
{
    reportprogress(1, k);
    reportprogress(0, k);
}

static tbd initset() { return ggt->init != TBDnone ? ggt->init : T; }

int DMCmixag(tbd I, tbd B, int alg)
{
    ggt->cex = CEXinit(I, B);
    TBDkp(B);
    tbd R;
    switch (alg / 1000 % 10) {
    case 1:
        R = TBDpo(I, alg);
        break;
    case 2:
        R = TBDrsetckerrorpo(I, B, alg);
        break;
    default:
        R = TBDrsetckerror(I, B, alg);
        break;
    }
    TBDdr(B);
    return TBDmp(TBDcn(R, B));
}

tbd DMCinvariance(tbd I, tbd B, int alg, tbd (*image)(tbd S, tbd R), tbd (*frontier)(tbd Y))
{
    const int u = alg % 10;
    const int t = alg / 10 % 10;
    const int h = alg / 100 % 10;

    progresspair(0);
    tbd R = F;
    if (!TBDmp(TBDcn(I, B)))
        return T;
    // B stays a root while collections may run.
    TBDkp(B);
    tbd result;
    tbd S = I;
    for (int k = 1;; k++) {
        progresspair(k);
        tbd Y = image(S, R);
        R = TBDds(R, S);
        CEXreg(ggt->cex, Y, 1);

        if (u == 0) {
            // Repeat test: the image is a set met earlier in this search.
            if (TBDmmmarkset(Y, -1)) {
                result = R;
                break;
            }
        } else if (TBDmp(Y) && (u == 1 || k % u == 0)) {
            result = R;
            break;
        }

        if ((t == 1 && !TBDmp(TBDcn(Y, B))) || (t == 2 && k % 2 == 0 && !TBDmp(TBDcn(R, B)))) {
            result = T;
            break;
        }

        if (h == 1 || (h == 2 && k % 2 == 0)) {
            TBDkp(R);
            TBDclck(Y);
            TBDdr(R);
        }
        S = frontier(Y);
        // The layer Y is registered (and tagged under the repeat test).
        DMCgcpoint({R, S, Y});
    }
    // A search with the repeat test that ends otherwise leaves its tags.
    if (u == 0 && result == T)
        TBDmmmarkset(TBDnone, -1);
    TBDdr(B);
    return result;
}

// The full search images only the states of the frontier not reached
// before, and restricts every new layer by the state restriction.
static tbd fullimage(tbd S, tbd R) { return TBDfw(TBDcn(S, TBDng(R))); }

tbd TBDrsetckerror(tbd I, tbd B, int alg) { return DMCinvariance(I, B, alg, fullimage, SYMred); }

// The reduced search images with the partial-order reduced image, the
// frontier counting as reached before (a step back into it closes a
// cycle), and takes each new layer as it is as the next frontier.
static tbd poimage(tbd S, tbd R) { return TBDfwpo(TBDcn(S, TBDng(R)), TBDds(R, S)); }
static tbd samelayer(tbd Y) { return Y; }

tbd TBDrsetckerrorpo(tbd I, tbd B, int alg) { return DMCinvariance(I, B, alg, poimage, samelayer); }

tbd TBDrset(tbd I)
{
    tbd R = F; // reached
    tbd E = F; // expanded with every transition
    tbd S = I;
    for (;;) {
        tbd N = TBDcn(S, TBDng(R));
        if (TBDmp(N))
            return R;
        // Everything reachable without a procedure call first.
        tbd Q = F;
        DMCprocedurewait = 1;
        do {
            R = TBDds(R, N);
            Q = TBDds(Q, N);
            N = TBDcn(TBDfw(N), TBDng(R));
            DMCgcpoint({R, Q, N, E});
        } while (!TBDmp(N));
        DMCprocedurewait = 0;
        // Then every transition, calls included, once from each new state.
        S = TBDfw(TBDcn(Q, TBDng(E)));
        E = TBDds(E, Q);
        DMCgcpoint({R, E, S});
    }
}

static bool nocalls()
{
    for (int i = 0; i < ggt->ntrs; i++)
        if (ggt->trs[i].proc != nullptr)
            return false;
    return true;
}

// The states reachable from I in a program without procedure calls, for a
// check that needs the set and not the diagram TBDrset would make of it.
// Chained sweeps: the transitions take turns, each imaging the states found
// so far in the sweep (the sweep's start set and what the turns before it
// added); the next sweep starts from the states this one added.
static tbd reachable(tbd I)
{
    tbd R = I;
    tbd N = I;
    for (;;) {
        tbd added = F;
        for (int i = 0; i < ggt->ntrs; i++) {
            tbd Y = TBDcn(TBDfwtrs(i, N), TBDng(R));
            if (!TBDmp(Y)) {
                R = TBDds(R, Y);
                N = TBDds(N, Y);
                added = TBDds(added, Y);
            }
            DMCgcpoint({R, N, added});
        }
        if (TBDmp(added))
            return R;
        N = added;
    }
}

// Deadlock-freeness without fairness sets and procedure calls, decided
// without the backward image of the reachable states: the reachable set R
// is closed under successors, so a state of R has a successor in R exactly
// when some transition is enabled in it, and R & !pre(R) is empty exactly
// when R & !pre1(T) & !pre2(T) & ... is, pre_i the backward image of
// transition i alone. A transition with an equation table has a total body,
// so it is enabled exactly where its guard holds.
static bool deadlockfree(tbd I)
{
    tbd D = reachable(I);
    for (int i = 0; i < ggt->ntrs; i++) {
        const tbdtrs &t = ggt->trs[i];
        if (t.brel == TBDnone)
            continue;
        D = TBDcn(D, TBDng(t.eqs != nullptr ? t.guard : TBDbwtrs(i, T)));
        DMCgcpoint({D});
    }
    return TBDmp(D) != 0;
}

int dmcDFTT(int type)
{
    tbdmmopened collecting;
    DMClogstart("DMCstart 0");
    if (type != 1 && type != 2)
        fatal("dmcDFTT");
    tbd fair = DMCfairstates();
    if (type == 1) {
        // Only the answer "no deadlock" comes from the shortcut (the one
        // backward image it stands for is counted); a deadlock is looked for
        // again by the full check, whose sets the counterexample is made of.
        if (fair == T && nocalls() && deadlockfree(initset())) {
            TBDbwcount();
            return 1;
        }
        tbd R = TBDrset(initset());
        tbd D = TBDcn(R, TBDng(TBDbw(TBDcn(R, fair))));
        if (TBDmp(D))
            return 1;
        // A deadlock trace is one state: the deadlocked set is both the only
        // layer and the bad set.
        ggt->cex = CEXinit(D, D);
        return 0;
    }
    tbd all = TPtbdvar(ggt, "^");
    return TBDmp(TBDng(TBDbw(TBDcn(all, fair))));
}
