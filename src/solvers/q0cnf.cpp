// Clause sets: the DIMACS writer and the release of a clause set.
#include "solvers/q0cnf.h"

#include <cstdlib>

void cnfmodelwrite(const cnfmodel *m, FILE *out)
{
    std::fprintf(out, "p cnf %i %i\n", m->nvars, m->nclauses);
    for (int i = 0; i < m->nints; i++)
        std::fprintf(out, m->lits[i] ? " %i " : " %i\n", m->lits[i]);
}

void cnfmodelfree(cnfmodel *m)
{
    if (!m)
        return;
    std::free(m->lits);
    std::free(m);
}
