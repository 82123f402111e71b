// Bit-vector and state-formula builders: small constructors of
// propositional formulas that the Boolean encoding and the bounded
// encodings share: elementwise combination of two bit vectors, equality of
// state variables and of whole state vectors over numbered Boolean
// variables, moving a formula between state windows, dummy constants and
// range constraints.
//
// A bit vector is a list of bit formulas, most significant first; a
// numbered Boolean variable is a leaf whose label is its number.
#pragma once

#include "base/tree.h"

// Callback of the combinations: one element of each list (elements of
// private copies, released after the fold: copy what you keep) and the
// result accumulated over all later pairs (NULL for the last pair); returns
// the new accumulated result.
using listcombfn = tree *(*)(tree *x, tree *y, tree *acc);

// f folded over the element pairs of a and b, last pair first, after the
// shorter list is padded at the front with "_" leaves (zero extension).
// a and b are not changed.
tree *listcombine(listcombfn f, const tree *a, const tree *b);
// The same, but each padding element is a deep copy of the whole shorter
// argument (a one-element argument is replicated across the other's width).
tree *listcombinedist(listcombfn f, const tree *a, const tree *b);
// The fold itself over two lists of equal length: f(a, b, NULL) when a is
// not a ";" node, else f(left of a, left of b, fold of the right parts).
tree *listcombone(listcombfn f, tree *a, tree *b);
// The atom "="(a + (k-1)g, b + (l-1)g) with g = n + 1 (g = 1 for negative
// n); the leaf "^" when n == 0.
tree *eqstate(int k, int a, int l, int b, int n);
// In place: every "=" ("B") node between two numbers a and b becomes the
// bitwise equality (difference) of the w-bit blocks a*w+1 .. a*w+w and
// b*w+1 .. b*w+w.
void eqstateconstruct(tree *formula, int w);
// In place: every label that begins with a digit becomes its leading number
// plus k; returns t.
tree *treeaddnumber(tree *t, int k);
// The same, only for labels whose leading number is greater than limit.
tree *treeaddnumberconditional(tree *t, int k, int limit);
// A copy of the formula over the variables 1..c (current) and c+1..2c
// (next) moved to the state pair (a, b): current to a*c+1 .. (a+1)c, next
// to b*c+1 .. (b+1)c.
tree *treetr(const tree *formula, int a, int b, int c);
// Over the dummy leaf "<m>x": the tautology "|"(mx, "!"(NULL, mx)) for a
// nonzero flag, the contradiction "&"(mx, "!"(NULL, mx)) for 0.
tree *treeconstab(int flag, int m);
// The range constraint "{"(name, hi); when lo != 0,
// "&"("{"(lo, name), "{"(name, hi)).
tree *treevarconstr(const char *name, int lo, int hi);
