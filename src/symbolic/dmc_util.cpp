// Helpers that every check of the symbolic engine shares: the collection
// point of the loops (DMCgcpoint) and the start lines of the diagram log
// (DMClogstart). Called by the fixpoint checks and the E-operators (dmc,
// dmc_fair), reachability and deadlock (dmc_reach), the partial-order
// search (po) and the procedure engine (dmc_proc); calls only the store and
// the log below them.
#include "symbolic/dmc_util.h"

#include "base/context.h"
#include "base/report.h"
#include "symbolic/tbdop.h"

#include <cstdio>
#include <ctime>

void DMCgcpoint(std::initializer_list<tbd> live)
{
    if (!TBDmmgcdue())
        return;
    for (tbd x : live)
        TBDkp(x);
    TBDmmgc();
    for (tbd x : live)
        TBDdr(x);
}

void DMClogstart(const char *line)
{
    t1 = std::time(nullptr);
    if (FILE *f = TBDlogopen()) {
        std::fprintf(f, "%s\n", line);
        std::fprintf(f, "%i\n", static_cast<int>(std::difftime(t1, t0)));
    }
}
