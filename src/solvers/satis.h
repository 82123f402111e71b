// The internal SAT solver: decides a clause set by a depth-first search over
// decisions in the fixed order of the variables (true first), with counter
// based unit propagation, a pure-literal rule and learned clauses.  The model
// it finds is the one the bounded counterexample file shows, so the order of
// every step is fixed (see satis.cpp).
//
// Called by the bounded checking layer whenever no external SAT program is
// named.  Writes the trace "logsat.tmp" on every search and the model
// "logsat.cex" on a satisfiable answer (formats in q0cnf.h).
#pragma once

#include "solvers/q0cnf.h"

// 1 when the clause set is satisfiable, 0 when it is not, -1 when the run's
// time limit (PARtimeup) passed during the search: no answer, and
// "logsat.cex" is not written.  Without a time limit the answer is 1 or 0.
// Cleans the clause set in place first (CNFmodelclean) and may rebuild it
// further (the clauses that the unit clauses settle are dropped); the caller
// still owns it and releases it.  An empty clause makes the answer 0.  A
// record whose literals or terminators do not match its counts is the fatal
// "cnfmodel literal" error.
int SATapply(cnfmodel *model);
// The search on a clause set that is already clean (SATapply without the
// cleaning); issat is the same entry.
int issat1(cnfmodel *model);
int issat(cnfmodel *model);
