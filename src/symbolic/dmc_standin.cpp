// The partial-order reduced searches that the invariance check calls, in
// their plain form: they image with every transition (an ample set that is
// always the full set), so they decide exactly as the full searches do.
#include "symbolic/dmc.h"

#include "base/report.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

static constexpr tbd F = TBDomg;

static void progresspair(int k)
{
    reportprogress(1, k);
    reportprogress(0, k);
}

tbd TBDpo(tbd I, int alg)
{
    (void)alg;
    progresspair(0);
    tbd R = F;
    tbd X = I;
    tbd S = I;
    for (int k = 1;; k++) {
        R = TBDds(R, S);
        if (TBDmp(X))
            return R;
        progresspair(k);
        S = TBDfw(X);
        X = TBDcn(S, TBDng(R));
        DMCgcpoint({R, S, X});
    }
}

// The plain search with the same tests (and the same layers registered).
tbd TBDrsetckerrorpo(tbd I, tbd B, int alg) { return TBDrsetckerror(I, B, alg % 1000); }
