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

#include <cstdio>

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

// ---------------------------------------------------------------------------
// Quantification, emptiness, cubes and next-state equations (tbdop_quant.cpp)
//
// Because diagrams are not canonical, emptiness and validity are decided by
// eliminating variables, never by comparing with TBDomg or TBDtau. Both are
// facts about the function a node stands for, so they are memoised per node
// in the operation cache (code TBDOPvalid); every diagram these operations
// return is built by the elimination steps described with each of them.
//
// Cache codes used here besides those of the store: TBDOPvalid (none, x) holds
// T or F, whether x is valid; TBDOPparity (none, x) which label parities occur
// in x (a number, not a node); TBDOPabseven + k (none, x) the result of
// TBDiterativeabseven(x, k).

constexpr int32_t TBDOPvalid = 8192;
constexpr int32_t TBDOPparity = 8193;
constexpr int32_t TBDOPabseven = 8194; // and 8195


// Information log "logtbd.tmp": opened with mode "w" on the first use in the
// run (by the equation tables here or by the checker) and never closed.
// TBDlogopen returns the stream, opening it on the first call; NULL when the
// file cannot be opened (the lines are then not written). TBDloginfo writes
// one message with "%s\n".
extern FILE *logtbd;
FILE *TBDlogopen();
void TBDloginfo(const char *msg);

// The highest variable (absolute label) among the non-terminal nodes reachable
// from x whose mark is not positive, adding 22 to the mark of each node it
// visits; 0 for a terminal or an already marked node. The caller clears the
// marks again with TBDmmnodeclear(x, 22) before doing anything else.
int32_t TBDmaxlabel(tbd x);

// Existential elimination of label l: not(universal elimination of l in not x),
// where the universal elimination of l in y is y itself when the cofactor
// TBDrestrict(y, l) is y, else TBDcn(TBDrestrict(y, l), TBDrestrict(y, -l)).
tbd TBDxb(int32_t l, tbd x);
// T when x is valid, F otherwise.
tbd TBDiterativeabs(tbd x);
// 1 when x is empty (unsatisfiable), else 0.
int TBDmp(tbd x);
// Universally eliminates every label whose parity is not k (k = 0 keeps the
// even labels, k = 1 the odd ones), from the highest label down to the top
// node's label. Terminals are returned unchanged.
tbd TBDiterativeabseven(tbd x, int k);

// A cube contained in x (a chain of literal nodes (v, F, T, rest) for v true
// and (v, T, F, rest) for v false, ending in T), non-empty when x is non-empty;
// at every variable met the false branch is taken when it is not empty.
tbd TBDone(tbd x);
// The value array of a cube over the current-state labels 1, 3, ..., 2n - 1:
// n + 1 integers allocated with new[], position k +1 when variable k + 1 is true
// or free, -1 when false, position n 0. A malformed cube is fatal:
// "TBDwriteOne isomg" (the chain reaches F), "TBDwriteOne isneg" (a label below
// the expected one, or a negative label), "TBDwriteOne" (a node at the expected
// label that is not a literal node).
int *TBDwriteOne(tbd x, int n);

// The equation table of a relation R over labels 1 .. 2n whose odd labels are
// the next-state bits: 4n + 1 entries allocated with new[], addressed by a
// signed label from -2n to 2n through the returned pointer to the middle entry.
// Entry 0 is R; for an odd label l, entry l is the set of assignments of the
// even labels under which next bit l can be true and entry -l those under
// which it can be false, both in complement-free form and protected (TBDkp).
// The table exists only when R is total (every assignment of the even labels
// has a successor) and every next bit is a function of the even labels with R
// the conjunction of those functions; otherwise the result is NULL, after the
// information log got "INFO: TSTisassign failed - return 0" (not total) or
// the lines of TSTiseq (a bit that is not a function, R not the conjunction).
tbd *TBDgeq(tbd R, int n);
// 1 when x and y are equivalent, else 0; when they differ the information log
// gets "INFO: TSTiseq failed - i==0", unless x is T and y is F (a next bit that
// may take either value everywhere).
int TSTiseq(tbd x, tbd y);
// TSTiseq(R, Q) with Q the conjunction over the odd labels l < 2n of
// (entry l | !l) & (entry -l | l): whether R is the conjunction of its
// per-bit equations.
int TSTisassigneq(tbd R, tbd *table, int n);
