// Diagram construction and Boolean operations on clause-form decision diagrams:
// the normalising constructor through which every non-terminal node is made,
// negation, literals, the classification of two root labels, conjunction,
// disjunction, the cofactor by a literal and the complement-free form. The
// quantification, image and checking units are built on these.
//
// Every operation accepts terminals, returns nodes owned by the store (tbdmm)
// and releases nothing. Results are exact functions of the operands' structure:
// the same call on the same nodes always returns the very same node, so callers
// may compare diagrams by identity to detect that a set repeats (but not to
// decide equivalence: different nodes may still mean the same set). Operand
// order matters: TBDcn(x, y) and TBDcn(y, x) may return different (equivalent)
// nodes and are cached apart.
#pragma once

#include "symbolic/tbdmm.h"

// The diagram for the node (label, c0, c1, c2), normalised; the only way to make
// a non-terminal node. Positive literals and cubes come out as the chain forms
// (v, F, T, rest) (v true) and (v, T, F, rest) (v false).
tbd TBDnewnode(int32_t label, tbd c0, tbd c1, tbd c2);

// Negation (not memoised); TBDngpos is the same operation.
tbd TBDng(tbd x);
tbd TBDngpos(tbd x);

// The literal of a signed label: (l, F, T, T) for l > 0, (-l, T, F, T) otherwise.
tbd TBDap(int32_t l);

// Classification of the root labels a (of x) and b (of y): 0..3 same variable
// (bit 1: a positive, bit 0: b positive), 4/5 x's variable smaller (a negative /
// positive), 6/7 y's variable smaller (b negative / positive).
int TBDcase(int32_t a, int32_t b);

// Conjunction, memoised under code 256 with (x, y).
tbd TBDcn(tbd x, tbd y);
// Disjunction: not(not x and not y); not memoised itself.
tbd TBDds(tbd x, tbd y);
// Cofactor of x with variable |l| true (l > 0) or false (l < 0); memoised under
// code 2048 with (x, l).
tbd TBDrestrict(tbd x, int32_t l);
// An equivalent diagram without negative labels; memoised under code 4096 with
// (none, x).
tbd TBDpos(tbd x);
