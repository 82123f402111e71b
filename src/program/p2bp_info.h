// Boolean numbering and program information of an integer-level program.
//
// Program information (p2bp_info.cpp): once the rewriting passes, the
// optional variable order and the cone of influence have finished the
// integer-level program, f2p1INFO numbers its variables bit by bit and fills
// the derived fields of the `prg`: the range constraints VARC, the number of
// Boolean state variables BOOLN, the flag PURETRANS, the deadlock transition
// DLTRANS and the deadlock condition DEAD.
//
// The numbering is the one the whole system uses.  The variables are
// numbered in the order of the VAR list; a variable of width w gets the
// consecutive indices first .. first + w - 1, first being its most
// significant bit, and a value is written in unsigned binary in exactly w
// bits.  The indices are stored on the declaration's name node: its left
// child is the leaf "first", its right child the leaf "last".  Current-state
// bits are 1 .. BOOLN, the next-state copy of bit k is BOOLN + k.
//
// Widths: a range lo..hi takes the bit length of hi (the lower bound plays
// no part), a type with operands listing k values the bit length of k - 1,
// the type "boolean" one bit with the upper bound 1, any other type one bit
// with the upper bound 0.  A bound past 2^31 - 1 is the fatal "range bound".
//
// Kept with the program records, below the encoding: the loader's
// procedure programs number their variables and fill these fields too.
#pragma once

#include "base/tree.h"

struct ggbdata;
struct prg;

/* ---------------------------------------------------------------------
   Numbering and program information (p2bp_info.cpp)
   --------------------------------------------------------------------- */

// Fills VARC, BOOLN, PURETRANS, DLTRANS and DEAD of the integer program of
// the model, in this order; PURETRANS is 0 when a module is a PROCEDURE.
void f2p1INFO(ggbdata *model);
// Numbers the declarations of the list from offset + 1 on and returns offset
// plus the number of bits.  Elements are ":"(name, type) declarations or ";"
// nodes whose left child is one.  Fatal: "tree" for an absent list, "teee"
// for an element that is no declaration.
int INFOvlist(tree *vlist, int offset);
// The number of empty child slots of the tree (its node count plus one); a
// type listing k values has 2k.
int INFOvlist_count(const tree *t);
// The largest value of a declaration's type, which the range constraint
// allows and whose bit length is the width (see the widths above).
long long INFOupperbound(const tree *type);
// The range constraints: the conjunction (nested to the right, in list
// order) of !(Vv > u) with u the largest value of v's type.  NULL for an
// empty list.
tree *INFOconstr_a(const tree *vlist);
// 1 when in every transition of the list every "=" reached from the body
// through "&" and ";" nodes only has a next-state ("O") left operand.
int INFOpuret(const tree *translist);
// The disjunction (nested to the left) of copies of the guards of the
// transitions of the list; NULL when there is none.
tree *INFOdeadlockfreecond(const tree *translist);
// The deadlock transition of the integer program: !(g1 | ... | gn) :
// (Ov = Vv for every declaration, in VAR order).  The frame completion is
// logged to the main log like that of any other transition.
void deadlocktradd(ggbdata *model);
