// Clause sets: the one CNF record of the SAT side (`cnfmodel`), its DIMACS
// writer, the in-place duplicate/complement removal that cleans clauses
// before solving, and the two work files of the internal SAT solver (the
// trace "logsat.tmp" and the model "logsat.cex").
//
// A clause set is made by the bounded encodings (cnfmodelnew), then either
// written for an external solver (cnfmodelwrite) or handed to the internal
// solver (SATapply in satis.h), which cleans it in place first
// (CNFmodelclean).  Whoever made it releases it with cnfmodelfree.
//
// Integer lists of the SAT and QBF units are int arrays ended by a 0.
#pragma once

#include <cstdio>
#include <vector>

// Clauses laid out as in DIMACS: each clause is its literals (+v or -v with
// 1 <= v <= nvars) followed by a 0.  `lits` holds exactly `nclauses` zeros,
// its last int is the terminator of the last clause, and `nints` counts every
// int including the zeros.  `lits` is a malloc block (nullptr when nints is
// 0); the solver may move it to a smaller block.
struct cnfmodel {
    int nvars;    // highest variable number
    int nclauses; // number of clauses
    int nints;    // ints in lits, terminators included
    int *lits;    // the clauses one after another, owned
};

// A new clause set over the variables 1..nvars holding a copy of `ints`
// (clauses each ended by 0); nclauses is the number of zeros.  Numbers are
// taken in 64 bits: nvars or the size beyond the int range is the fatal
// "cnfmodel range" error; a literal outside -nvars..nvars or a last clause
// without its 0 is the fatal "cnfmodel literal" error.
cnfmodel *cnfmodelnew(long long nvars, const std::vector<int> &ints);
// Appends the clauses of `from` to `to`; the highest variable becomes the
// larger of the two.  A sum beyond the int range is the fatal "cnfmodel
// range" error.  `from` is left as it was.
void cnfmodelappend(cnfmodel *to, const cnfmodel *from);
// Stops with the fatal "cnfmodel literal" error unless every int of lits is
// a literal of -nvars..nvars or a 0, the last one is a 0 and the zeros are
// nclauses.
void cnfmodelcheck(const cnfmodel *model);
// Releases lits, then the record (nullptr: nothing).
void cnfmodelfree(cnfmodel *model);

// Writes the clause set as DIMACS text: "p cnf %i %i\n" with nvars and
// nclauses, then each literal as " %i " and each terminator as " %i\n"; only
// the header when nints is 0 or less.  The stream stays open.
void cnfmodelwrite(const cnfmodel *model, FILE *stream);

// Number of ints before the first 0.
int intlen(const int *list);
// Cleans the clause a[0..n-1] in place: while some pair i < j (in the order
// i, then j) holds a[j] = a[i], a[i] is overwritten by the last literal and
// that position becomes 0.  Returns the number of literals removed, or n when
// the clause holds a literal and its negation (a tautology).
int remove_red(int *clause, int n);
// The same on a 0-terminated list; 1 when the cleaned list is not empty and
// is no tautology, else 0.
int remove_red2(int *list);
// Cleans every clause in place and in order with remove_red: tautologies
// vanish, duplicate literals go, the kept clauses keep their input order, and
// lits shrinks to the ints kept.  An empty input clause stays (an empty
// clause makes the set unsatisfiable; it is never dropped).
void CNFmodelclean(cnfmodel *model);

// ---- Work files of the internal SAT solver (current directory) ----------

// Creates "logsat.tmp" anew with the lines "NN" and "<nvars> 0".
void satlogstart(int nvars);
// Appends one record to "logsat.tmp": the name on a line, then the literals
// of the 0-terminated list as "%i " with a line feed after every tenth, then
// "0\n".
void writelog(const char *name, const int *list);
// Writes "logsat.cex": the line "SAT", then for k = 1..nvars "%i " when
// variable k is true (val[k] == 1) and "-%i " otherwise, then "0\n".  `val`
// is indexed by literal, -nvars..nvars.
void writesatcex(const unsigned char *val, int nvars);
