// Definition atoms in the bounded encodings.  Where nested arithmetic made
// the Boolean encoding write a result with definition atoms (atoms 2n + 1,
// 2n + 2, ... past the next-state atoms, each standing for a formula over
// the state atoms and earlier definitions, kept in the Boolean program's
// DEFS), the bounded encodings give every definition that a frame uses one
// auxiliary variable of that frame, fully constrained by its defining
// clauses (a Tseitin encoding: each gate of the definition's formula a few
// clauses, both directions), so that a step costs clauses linear in the
// circuits of its terms.
//
// A frame is given by two offsets: the current-state atom v (1..n) of an
// instance is the variable cur + v, the next-state atom n + v the variable
// next + v.  One definition at one frame is one variable wherever it is
// used within one clause set (SAT), or within one copy of a formula at its
// frame (QBF); a gate met twice in a scope is one variable too.
//
// SAT side: the system part (INIT, the TRANS copies) numbers the
// definitions of its blocks itself (BDEFblock), so that the copies of TRANS
// get their own; the property part meets them in copies of leaves and of
// TRANS made at positions (BDEFshift, BDEFtrans), where they become
// placeholder atoms that BDEFresolve numbers above the system part and
// defines.
//
// QBF side: every copy of INIT, TRANS or of a property atom at a frame that
// names definitions becomes E aux (D & copy), the auxiliary variables of the
// frame existentially quantified innermost, right where the frame's formula
// stands (within the scope of the frame's states), with their defining
// clauses D.  D fixes them as functions of those states: E aux (D & copy)
// and A aux (!D | copy) both mean the copy with the definitions' values, so
// the block may stand under universal quantifiers, and where an encoding
// negates it (the path constraint of a universal path quantifier) it reads
// A aux (D -> !copy) with the same meaning.  Such a negated block keeps a
// universal formula universal, for the SAT side of "-QBFS", and lets a
// solver conclude from the states alone that a frame's transition is not
// taken.  While a formula is built the auxiliary variables carry
// placeholder numbers, which BDEFfinish turns into the variables above the
// formula's states.
//
// Run control sets the definitions once (BDEFset) before bounded checking;
// without definitions every function here is left alone and the encodings
// are exactly what they were.
#pragma once

#include "base/tree.h"
#include "bounded/bp2s.h"
#include "solvers/q2nt.h"
#include "solvers/qbf.h"

// The definitions of the atoms past 2n (the Boolean program's DEFS, a ";"
// list whose element k - 1 defines atom 2n + k; not copied, it must live as
// long as bounded checking runs), or NULL for none.
void BDEFset(const tree *defs, int n);
// True when definitions are set.
bool BDEFany();
// The formula that defines atom v (past 2n), NULL when v is no definition
// atom; *readsnext (when given) says whether it reads a next-state atom,
// itself or through the definitions it names.
const tree *BDEFformula(long long v, bool *readsnext = nullptr);

// ---- SAT side -------------------------------------------------------------------

// A copy of f with every state atom (1..2n) moved up by `add` and every
// definition atom made the placeholder of its instance at the frame
// (add, add + n).
tree *BDEFshift(const tree *f, long long add);
// TRANS from state a to state b (as treetr): current atoms to state a, next
// atoms to state b, definitions to placeholders at (a n, b n).
tree *BDEFtrans(const tree *TRANS, int a, int b, int n);
// True for a placeholder leaf.
bool BDEFisplaceholder(const tree *t);
// In place: the definition atoms of the formula become fresh variables
// above `top` at the frame (cur, next), and their defining clauses (with
// those of the definitions they use) go to `out`.  Returns the new highest
// variable.
int BDEFblock(tree *formula, long long cur, long long next, int top, intbuf &out);
// In place: the placeholders of g become fresh variables above `top`, their
// defining clauses go to `out`; the placeholders are forgotten.  Returns the
// new highest variable.
int BDEFresolve(tree *g, int top, intbuf &out);
// Forgets every placeholder (the start of a clause set).
void BDEFreset();

// ---- QBF side ----------------------------------------------------------------

// tree2md of f at the frame (cur, next): current atoms moved up by cur, next
// atoms onto the state at `next`.  When f names definitions, the result is
// E aux (D & f'): one auxiliary variable per definition (and per gate of
// its formula), carrying a placeholder number until BDEFfinish, and D their
// defining clauses.
qmdata *BDEFmd(const tree *f, int cur, int next, int n);
// The placeholders of f become the variables above qi->nvars (the states),
// which grows by their number.
void BDEFfinish(qmdata *f, qinfo *qi);
