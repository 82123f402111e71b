// Clause sets: the record every SAT encoding fills and every SAT solver
// reads, and its DIMACS writer.
#pragma once

#include <cstdio>

struct cnfmodel {
    int nvars;     // highest variable number
    int nclauses;  // number of clauses
    int nints;     // integers in lits, clause terminators included
    int *lits;     // the clauses, each its literals and a 0 (malloc'ed, owned)
};

// "p cnf %i %i\n", then every literal as " %i " and every 0 as " %i\n".
void cnfmodelwrite(const cnfmodel *m, FILE *out);
// Releases lits and the record (NULL allowed).
void cnfmodelfree(cnfmodel *m);
