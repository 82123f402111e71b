// Pieces shared by the QBF encodings (bp2q*.cpp): constants, blocks and
// conjunctions of `qmdata` formulas, fresh copies of INIT and TRANS on
// given states, state equalities, and the fairness formulas as an array.
// Internal to the bounded encodings; defined in bp2q_util.cpp.
#pragma once

#include "base/tree.h"
#include "solvers/q2nt.h"
#include "solvers/qbf.h"

#include <vector>

namespace bp2qutil {

// TRUE d(v, -v) or FALSE c(v, -v) over the first variable v = b + 1 of the
// state at offset b, so that a block binding that state binds it.
qmdata *constat(bool value, int b);
// A block of kind 'a'/'e' over the variables lo..hi with the given body
// (TRUE over lo when the body is absent).
qmdata *blockover(int kind, int lo, int hi, qmdata *body);
// One node of kind 'c'/'d' whose sub-formulas are the present parts in
// order; the one part itself when only one is present; NULL when none.
qmdata *joinall(int kind, const std::vector<qmdata *> &parts);
// INIT on the state at offset b (TRUE when the program has none).
qmdata *initat(const tree *program, int b, int n);
// TRANS from the state at offset a to the state at offset c (FALSE when the
// program has no transition).
qmdata *transat(const tree *program, int a, int c, int n);
// A propositional formula over 1..n moved onto the state at offset b.
qmdata *propat(const tree *f, int b, int n);
// Equality of the states at offsets a and c.
qmdata *eqat(int a, int c, int n);
// Allocates one state: nvars grows by n.
void allocstate(qinfo *qi, int n);
// The formulas of a ";"-list in order, followed by NULL.
std::vector<const tree *> fairarray(const tree *fairness);

}  // namespace bp2qutil
