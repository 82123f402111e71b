// Rewriting passes of the integer program tree (f2p1.cpp) and array
// flattening (f2p_array.cpp).
//
// `f2p1` finishes the program tree that the loader made, in place:
// "#"(VAR, "#"(INIT, "#"(TRANS, "#"(FAIRNESS, SPEC)))).  Afterwards every
// transition body names every declared variable, every variable occurrence
// carries the prefix V (current state) or O (next state), every name is
// declared, arrays are scalar element variables a_x_i read through "M"/"N"
// selection chains, "-1" and "*" have their meanings, and every formula is in
// negation normal form and simplified.  Run control calls it once on the
// loaded model; procedure programs call it on their own trees (whose fourth
// level may be a ";" pair instead of "#").
//
// Transition nodes keep their identity: the passes rewrite below them and
// never replace a ":" node of TRANS, so the process table, which shares those
// nodes, stays valid.
//
// Log lines go to the main log `qeblog` when it is open: the frame completion
// writes "\nREPLACED VARIABLES\n" and one "diff %i; eq %i; replaced %i;\n"
// line per transition (with the earlier body when conjuncts were dropped),
// the constants pass "\nREPLACED CONSTANTS: %s\n" per undeclared name.
//
// Fatal tags: "read" (a VAR element that is no declaration), "modify" (a
// frame tree node other than "&" and "="), "assignment" (a part of a body
// that names variables but assigns none the frame completion could keep),
// "undeclared" (an undeclared name; the name goes to standard error first),
// "maximum" (a "-1" relation
// whose left side names no variable), "star" (the same for "*"), "array"
// (a malformed array declaration or reference), "array dimensions" (a
// reference with another number of brackets than its declaration),
// "array label length" (a reference that grows past 63 characters when
// written row-major) and "label length" (a name that grows past 63
// characters with its prefix); the offending text, where there is one, goes
// to standard output first.
#pragma once

#include "base/tree.h"

#include <vector>

/* ---------------------------------------------------------------------
   The passes (f2p1.cpp; f2p1 itself in f2p_passes.cpp)
   --------------------------------------------------------------------- */

// All passes of the rewriting stage of the loader's pass table, in its order: multi-dimensional arrays, frame completion,
// range references, next-state marking, V/C marking, constants, element
// variables, V/C marking and constants again, "-1", "*" and relations in
// bodies, negation normal form and simplification.
void f2p1(tree *program);

// Frame completion of every transition g : b of the list (other elements are
// left alone): the body becomes the "&"-tree, in VAR order, of the body's
// conjuncts for each declared variable, or x = x where it has none.  Logs
// the header line and one line per transition.  Also used for the deadlock
// transition.
void PROGaddeq(tree *list, tree *var);
// The "&"-tree of x = x over the declarations (name labels on both sides);
// NULL for an empty list.
tree *PROGaddeq_constructeq(tree *var);
// Replaces every x = x of the tree by the conjuncts of `body` whose left
// operand is x (copied with the "&"/"|" nodes joining them); returns the
// number of conjuncts taken over.
int PROGaddeq_modify(tree *eq, const tree *body);

// Next-state marking of every transition body in the tree: the left operand
// of every "=" of a body gets the prefix O (guards are not entered).
void PROGaddnext(tree *t);
// The same for one body.
void PROGaddnext_assign(tree *body);
// For one transition built after the passes (the deadlock transition): the
// next-state marking of its body when flag is set, then V/C marking and
// constants on the whole transition against `var`.
void PROGaddnextv(tree *transition, int flag, tree *var);

// Every name of the program's INIT, TRANS and last level (a leaf whose label
// begins with a letter or "_", other than the constant "_" and the marker P
// of a guarantee's P : g) must be declared in its VAR, exactly or, for a
// reference a[...], by a declaration beginning with a[; else the fatal
// "undeclared" error naming it.  Names inside index brackets are checked
// when the array passes have made them leaves (PROGreplaceconstants).
void PROGcheckdeclared(tree *program);
// A summary program (a procedure instance summarised by its assumption and
// guarantee) declares only the caller's variables, while its INIT and TRANS
// still name the instance's locals and return flag; the summary never reads
// those two sections.  Every name they hold that VAR does not declare becomes
// the constant 0, so that the passes find only declared names.
void PROGsummarylocals(tree *program);
// Every label beginning with a lower-case letter gets V when `var` declares
// it (an array reference a[...] by a declaration beginning with a[) and C
// when not.
void PROGaddvc(tree *t, tree *var);
// A C label is an undeclared name: it is logged and the run ends with the
// fatal "undeclared" error naming it (no name is read as its digits).
void PROGreplaceconstants(tree *t);

// A relation whose right operand is -1 compares with the upper bound of the
// left operand's variable.
void PROGreplacem1(tree *t, tree *var);
// 1 when the node is a relation "<", "=", ">", "B", "{", "}" whose right
// operand is "-"(NULL, 1).
int PROGism1(const tree *relation);

// In the transition bodies of `t` (with inbody 0 a transition list whose
// guards are skipped, with inbody 1 one body): x = * becomes the range
// constraint of x's next value, and the V operands of the relations "<",
// ">", "B", "{", "}" become O, except in the count conditions of channels.
void PROGreplacestarORcond(tree *t, tree *var, int inbody);
// 1 when the node is an "=" whose right operand has an empty label (x = *).
int PROGisstar(const tree *node);

/* ---------------------------------------------------------------------
   Arrays (f2p_array.cpp)

   A declaration a[lo..hi] : T declares a one-dimensional array, one bracket
   per dimension b[0..2][0..3] a multi-dimensional one.  A reference is one
   label holding the name and its index expressions: a[i+1], b[i][j].
   --------------------------------------------------------------------- */

// Every declaration with two or more brackets becomes name[0..S-1] (S the
// product of the sizes hi + 1) and every reference to it below VAR is
// rewritten row-major: b[i][j] of b[0..2][0..3] becomes b[(i)*4+(j)].
// Returns the program.
tree *PROGreplacemarray(tree *program);
// Rewrites, in every label of t, the references to one array (declaration
// label, length of its name up to and including the first "[", dimension
// sizes), also where they stand inside the index of another reference.
void PROGreplacemarraybody(tree *t, const char *decl, int plen, const std::vector<int> &sizes);
// The dimension sizes of a declaration label (hi + 1 per bracket); returns
// their number.
int PROGmarraycount(const char *label, std::vector<int> &sizes);
// Tree-walk callback: a range reference a[lo..hi] becomes a[lo].
void PROGcleanarray(tree *node);

// Every one-dimensional array declaration of `var` becomes its element
// variables a_x_lo .. a_x_hi (in its place), the writes of every transition
// of `below` (the program tree below VAR) get their element frames, and every
// V/O reference below VAR becomes a selection chain.  Returns the new VAR
// list; the old list's nodes are released or reused.  While it runs, an
// index that reads another array of `var` (a[b[i]]) is expanded too.
tree *PROGreplacearray(tree *below, tree *var);
// The frame for the writes `writes` (copied O references with their "&"/"|"
// nodes, or NULL): (C(lo) | Oa_x_lo = Va_x_lo) & ... & (C(hi) | ...).
tree *PROGreplacearraybody1construct(const tree *writes, const char *decl, int plen, int lo,
                                     int hi);
// C(i): the disjunction over the writes of (index = i); NULL without writes.
tree *PROGarraycond(const tree *writes, int i);
// The selection chain of a reference label such as Va[e]:
// M(N(e = lo, Va_x_lo), M(..., N(e = hi, Va_x_hi))).
tree *PROGarray1var(const char *ref, int lo, int hi);
// The element declarations a_x_lo : T ; ... ; a_x_hi : T followed by `rest`.
tree *PROGarray1varlist(const char *decl, int lo, int hi, const tree *type, tree *rest);
