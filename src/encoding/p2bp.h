// The Boolean encoding of programs.
//
// Boolean encoding (p2bp.cpp, p2bp_arith.cpp): p2bp makes from a numbered
// integer-level program a new Boolean `prg` whose formulas speak only of
// numbered atoms and the constants "^" and "_".  A value is a bit vector: a
// ";" list of bit formulas, most significant bit first, a one-bit vector
// being the bare formula.  Numbers become their shortest binary vector
// (0 is "_", 5 is ^;_;^), a variable "V"name or "O"name the vector of its
// current or next-state atoms, and every arithmetic operator, relation and
// array selection a circuit over those vectors.  Operands of unequal width
// are aligned at the least significant end by zero extension.
//
// Arithmetic as encoded: "+" and "*" never wrap around (the result grows);
// a - b is 0 when b > a; a / 0 is all ones in a's width; a % 0 is a.
// Nested arithmetic that would make formulas too large is written with
// definition atoms past the next-state atoms (p2bp_share.cpp), whose
// formulas the Boolean program keeps in DEFS.
//
// The encoding reads the numbering that p2bp_info.h describes (the bit
// indices stored on each declaration's name node).  The run control calls
// f2p1INFO and p2bp once on the loaded model; the procedure engine numbers
// and encodes each procedure program the same way.
#pragma once

#include "base/tree.h"
// The numbering the encoding reads; users of the encoding number first.
#include "program/p2bp_info.h"

struct prg;

/* ---------------------------------------------------------------------
   Boolean encoding (p2bp.cpp)
   --------------------------------------------------------------------- */

// The Boolean program of a numbered integer program.  The integer program is
// not changed.  The result has a copy of VLIST, a copy of the program tree
// with the TRANS part empty and INIT, FAIRNESS and SPEC encoded, encoded
// copies of VARC, DEAD and DLTRANS, the same BOOLN, PRCNT and PURETRANS, and
// a process table of encoded copies of the transitions (PROCEDURE calls
// copied unencoded).
// With `definitions` 0 nested arithmetic keeps its tree circuits however
// large they grow and the result has no DEFS.
prg *p2bp(prg *program, int definitions = 1);
// A copy of a formula over the variables of a numbered integer program,
// encoded as p2bp encodes the program's INIT part (without definition
// atoms).
tree *p2bpformula(const prg *program, const tree *formula);
// In place: every number label becomes its constant vector, every "V"/"O"
// variable its atom vector ("O" shifted by offset).  A variable is looked up
// in the VAR list by its whole name or, when the name holds "[", by its
// text up to and including the first "[".  Returns the root (it stays the
// same node).  Fatal "vlist" for a name the list does not declare.
tree *BOOLreplace(tree *formula, tree *vlist, int offset);
// The shortest binary vector of n built from "^" and "_".
tree *BOOLconstructnum(unsigned long long n);

/* ---------------------------------------------------------------------
   Arithmetic and relation circuits (p2bp_arith.cpp)
   --------------------------------------------------------------------- */

// Callback of treedopost: rewrites one node whose operands are already
// encoded ("+", "-", "*", "/", "%", "<", "=", ">", "B", "{", "}", "M", "N")
// into its circuit and returns it; the node and its operands are released.
// Other nodes come back with their propositional parts reduced (TLFred).
tree *ARITapply(tree *node);

// treedopost(f, ARITapply), except that the links of a long chain of one
// operator (a conjunction of thousands of frame conditions, say) below its
// first 64 operands leave the reduction to the chain's top: the same
// formula up to the order and grouping of its propositional parts, in linear
// instead of quadratic time.
tree *ARITencode(tree *f);
// Steps of the combinations (listcombine callbacks; the accumulated value is
// NULL for the least significant pair).  ARITadd and ARITsub accumulate a
// node whose left child is the carry (borrow) and whose right child the sum
// (difference) vector built so far: relabel its top ";" to get the carry as
// the new most significant bit.  ARITeq accumulates the conjunction of the
// bit equalities, ARITbor and ARITband the vector of "|" and "&" bits.
tree *ARITadd(tree *a, tree *b, tree *acc);
tree *ARITsub(tree *a, tree *b, tree *acc);
tree *ARITeq(tree *a, tree *b, tree *acc);
tree *ARITbor(tree *a, tree *b, tree *acc);
tree *ARITband(tree *a, tree *b, tree *acc);
// Circuits over vectors: new vectors, the operands are left intact.
tree *ARITmul(const tree *a, const tree *b);
tree *ARITdiv(const tree *a, const tree *b);
tree *ARITmod(const tree *a, const tree *b);
// Subtraction operand alignment: returns a copy of b cut to a's width, and
// in *overflow the disjunction of the leading bits of b that were cut off
// (NULL when b is not longer than a).
tree *ARITsub0(const tree *a, const tree *b, tree **overflow);
// a / 2 when b is the constant 2 (the vector ^;_): a new vector of a
// without its last bit ("_" for a one-bit a); NULL for any other b.
tree *ARITdiv2(const tree *a, const tree *b);
// v shifted left by k places (k "_" bits appended); consumes v.
tree *ARITdoublekt(tree *v, int k);
// v without its leading "_" bits ("_" when all are); consumes v.
tree *listreduce(tree *v);
// Every bit of v through negation normal form, reduction and disjunctive
// normal form; consumes v.
tree *ARITred(tree *v);

/* ---------------------------------------------------------------------
   Circuits over shared sub-formulas (p2bp_share.cpp)

   For a result whose tree circuits would grow past a size where they take
   seconds (nested arithmetic: their formulas copy the operands' formulas at
   every use), the circuits are built over shared nodes and the result is
   written with definition atoms: atoms 2 BOOLN + 1, 2 BOOLN + 2, ... each
   standing for a formula over the state atoms, constants and earlier
   definition atoms, kept in the Boolean program's DEFS. Every result bit is
   the same function as the tree circuits' bit. Smaller results, and every
   result outside a session, come from the tree circuits as before.
   --------------------------------------------------------------------- */

// Opens the session of one Boolean program with BOOLN booln; p2bp opens it
// before its first formula. With `force` (tests) every result is shared.
void ARITshareopen(int booln, int force = 0);
// Ends the session: the definitions it made, as a ";" list, or NULL.
tree *ARITshareclose();
// The result of the operator node ("+", "-", "*", "/", "%", "<", "=", ">",
// "M", "N" over encoded operands, which stay the caller's) as a vector with
// definition atoms, when the tree circuits would be too large; NULL when
// they will do, outside a session, and for operands that are not bit
// vectors of propositional formulas.
tree *ARITshared(const tree *node);
// The shared circuit of the node whatever its size (NULL where ARITshared
// would give NULL for other reasons than the size).
tree *ARITsharedalways(const tree *node);
// ARITshared (or, with `always`, ARITsharedalways) with the circuits of the
// operands as the session knows them: hl and hr are the handles that *h
// received for the operands' own nodes (-1 for none), and *h (when not
// NULL) receives the handle of the node's circuit, -1 when there is none.
// Whether the result is shared is decided as by ARITshared; a shared result
// is built on the operands' circuits.
tree *ARITsharedop(const tree *node, bool always, int hl, int hr, int *h);
