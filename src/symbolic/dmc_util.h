// Helpers that every check of the symbolic engine shares: the collection
// point of the loops, the start lines of the diagram log and the repeat test
// of the fixpoint loops. The checks (dmc, dmc_fair, dmc_reach, dmc_proc, po)
// call them; they call only the store and the diagram log.
#pragma once

#include "symbolic/tbdmm.h"

#include <initializer_list>

// A collection point of the checks' loops (TBDmmgcdue, TBDmmgc): when a
// collection is due, the sets given are protected for it. The loop calls it
// where every other set it and its callers still need is protected or
// tagged. dmc and dmcDFTT open the points for the life of the check.
void DMCgcpoint(std::initializer_list<tbd> live);

// Writes `line` and then the whole seconds elapsed since t0 (each with a
// newline) to "logtbd.tmp"; the current time is kept in t1. Nothing when the
// log cannot be opened.
void DMClogstart(const char *line);

// The repeat test of the fixpoint loops: 1 when x was computed earlier in the
// same loop (all tags are then cleared), else 0 (x is tagged).
inline int DMCrepeated(tbd x) { return TBDmmmarkset(x, -1); }
// Ends a loop that stops for another reason: clears every tag.
inline void DMCuntag() { TBDmmmarkset(TBDnone, -1); }
// x, protected once more (TBDkp).
inline tbd DMCkept(tbd x)
{
    TBDkp(x);
    return x;
}
