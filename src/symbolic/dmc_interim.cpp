// INTERIM: stand-ins for the reachability, invariance and deadlock checks,
// which belong to the reachability unit. They decide correctly but leave no
// counterexample store on ggt, honour no algorithm code and print none of
// the searches' progress lines of their own. Delete this file when that unit
// provides DMCmixag, TBDrset and dmcDFTT.
#include "symbolic/dmc.h"

#include "driver/util.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"

// A G b without fairness through the general evaluation: no state of B is
// reachable when no initial state can reach B.
int DMCmixag(tbd I, tbd B, int alg)
{
    (void)alg;
    TBDkp(B);
    int r = TBDmp(TBDcn(I, DMCef(B)));
    TBDdr(B);
    return r;
}

// Forward reachability until no new state appears.
tbd TBDrset(tbd I)
{
    tbd R = TBDomg;
    tbd N = I;
    while (!TBDmp(N)) {
        R = TBDds(R, N);
        N = TBDcn(TBDfw(N), TBDng(R));
    }
    return R;
}

int dmcDFTT(int type)
{
    DMClogstart("DMCstart 0");
    tbd fair = DMCfairstates();
    if (type == 1) {
        tbd R = TBDrset(ggt->init != TBDnone ? ggt->init : TBDtau);
        return TBDmp(TBDcn(R, TBDng(TBDbw(TBDcn(R, fair)))));
    }
    if (type == 2)
        return TBDmp(TBDng(TBDbw(TBDcn(TBDtau, fair))));
    fatal("dmcDFTT");
}
