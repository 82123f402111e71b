// Inline steps on the search state shared by the three parts of the internal
// QBF solver (qbf.cpp, qbf_prop.cpp, qbf_search.cpp): appending to the trail
// and changing a counter through the undo log.
#pragma once

#include "solvers/qbf.h"

// Appends x to the trail (unmarked) and keeps the terminating 0 behind it.
inline void qwappend(qwdata *w, int x)
{
    if (w->cur + 1 >= static_cast<int>(w->trail.size()))
        w->trail.resize(2 * w->trail.size());
    w->trail[w->cur++] = x;
    w->trail[w->cur] = 0;
}

// Appends x to the trail as queued (4 at x, 8 at -x).
inline void qwqueue(qwdata *w, int x)
{
    w->mark[x] = 4;
    w->mark[-x] = 8;
    qwappend(w, x);
}

// Sets the counter of node i, logging its old value for the current level.
inline void qwsetcount(qwdata *w, int i, int value)
{
    int *u = w->undo.data() + w->nundo;
    u[0] = i;
    u[1] = w->counts[i];
    w->nundo += 2;
    w->counts[i] = value;
}
