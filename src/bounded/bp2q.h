// QBF encodings of bounded checking: the building blocks that turn the
// propositional pieces of the Boolean program into `qmdata` formulas and
// back (bp2q_blocks.cpp), the encoding of a property at one bound and
// polarity with its fairness path constraints (bp2q.cpp), the linear
// encoding of existential path formulas under "-LIN" (bp2q_lin.cpp) and the
// diameter formula of "-QBFD" (bp2q_dm.cpp).
//
// Variable space. The Boolean program's trees number the state variables
// 1..n (current state) and n+1..2n (next state).  An encoding lays its
// states one after another: the state at offset o (a multiple of n) owns the
// variables o+1..o+n, and allocating a state adds n to the `nvars` of the
// formula's `qinfo`.
//
// Every formula built here is new and owned by the caller, who hands it
// with its `qinfo` to a solver or a dump file (bmc.cpp) or releases it with
// freeqmdata.  Called by the bounded checking driver (bmc.cpp).
#pragma once

#include "base/tree.h"
#include "solvers/q2nt.h"
#include "solvers/qbf.h"

// ---- Building blocks (bp2q_blocks.cpp) ---------------------------------------

// A new formula for a tree of "&", "|", "^", "_", atoms and "!" over atoms
// (NULL for NULL): every "&"/"|" becomes a two-operand 'c'/'d' node, an
// atom a one-literal 'd' node, "^" d(1, -1) and "_" c(1, -1).  A leaf reads
// as the number its label begins with ("1x" is variable 1).
qmdata *tree2md(const tree *t);
// The matrix of a formula as a new tree (blocks dropped): 'c'/'d' become
// "&"/"|" over the literal chain (maketree1) and the sub-formula chain
// (maketree2).  NULL for NULL.
tree *md2tree(const qmdata *f);
// The right-nested tree of the literals joined by op ("&" or "|"), ended by
// the neutral constant ("^" for "&", "_" for "|").
tree *maketree1(const char *op, const int *lits);
// The right-nested tree of the converted sub-formulas first, cell->child,
// ...; the neutral constant when first is NULL.
tree *maketree2(const char *op, const qmdata *first, const qmdata *cell);
// Negates the formula in place ('a'<->'e', 'c'<->'d', literals of AND/OR
// nodes negated); returns it.
qmdata *mdnegate(qmdata *f);
// x AND y (kind 'c'), x OR y ('d') or x IMPLIES y ('I': x is negated in
// place) as one new node over both; takes over both operands.  A NULL
// operand is an absent constraint: the other operand is returned itself.
qmdata *mdcompose(int kind, qmdata *x, qmdata *y);
// 1 when the formula has an 'a' block, 2 when an 'e' block, 3 both, 0 none.
int md2treetype(const qmdata *f);
// In place, every non-zero entry x of every list: |x| <= n grows by a in
// magnitude, any other by b (the sign kept).
void mdstep1(qmdata *f, int a, int b, int n);
// In place, the variables of state s are moved onto state t: entries with
// s*n < |x| <= (s+1)*n grow by (t-s)*n in magnitude.
void mdrepl(qmdata *f, int s, int t, int n);
// The bound-0 form of every path formula in f (consumed; the result is
// returned): A/E F phi is phi, A/E (phi U psi) is psi, A/E (phi R psi) is
// phi & psi, A/E over G, X or F G is the contradiction over "1x".
tree *k0simplify(tree *f);
// Each outermost A/E node gets its operand reduced by k0simplify and its
// letter set to "A" (flag != 0) or "E" (flag 0); returns f.
tree *k0simplify1(tree *f, int flag);
// The bound-0 property of a polarity: k0simplify1 with flag 1, or for
// polarity 0 the same with flag 0 between two negations.  Returns the root.
tree *k0simplify2(tree *f, int polarity);
// A single state shows no fair path, so under fairness no E of the formula
// that a polarity decides (the property, or its negation) has a witness at
// bound 0: every E subformula of f becomes "_" for polarity 1 and every A
// subformula "^" for polarity 0 (in place; returns the root).
tree *k0fair(tree *f, int polarity);

// ---- Property encodings (bp2q.cpp) ---------------------------------------------

// The formula of one bounded check at bound k: true exactly when the
// property is proved (polarity 1) or a counterexample exists (polarity 0).
// Sets qi->nvars; writes "\nSTA %i\n" (the number of states) to the main
// log; under "-LIN2" the formula is preprocessed towards prenex form.
qmdata *bp2q(qinfo *qi, const tree *program, const tree *fairness, const tree *property, int n, int k,
             int polarity);
// The encoding of one sub-formula at the state at offset b, inside `depth`
// path quantifiers.
qmdata *bp2q0(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth);
// The path constraint of m steps from the state at offset b: at depth 1
// INIT on that state (which is allocated here), then one TRANS copy per
// step, each allocating the state it leads to.  NULL for m = 0 at a depth
// other than 1.
qmdata *bp2qPATH(qinfo *qi, const tree *program, int n, int m, int b, int depth);
// The blocks of one path quantifier of kind 'a'/'e' over the states s_1..s_m
// (s_1 at offset first), and at depth 1 over s_0, around the matrix
// constraint AND body ('e') or constraint IMPLIES body ('a').
qmdata *bp2qEA(int kind, qinfo *qi, int n, int m, int b, int first, int depth, qmdata *constraint, qmdata *body);
// The loop condition of the path s_0 (offset b0), s_1 (offset b1) .. the
// state at offset blast: some state of the path equals a later one.  The
// contradiction over state s_0 when the path has no step.
qmdata *bp2qeqPATH(int b0, int b1, int blast, int n);
// F phi (loop NULL) or G phi (with the loop condition) over s_0..s_k.
qmdata *bp2qFG(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth,
               int first, qmdata *loop);
// phi U psi (loop NULL) or phi R psi from position j on.
qmdata *bp2qUR(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int depth,
               int first, int j, qmdata *loop);
// F G phi (kind 'c') or G F phi (kind 'd'); f is the outer F or G node.
qmdata *bp2qGFFG(int kind, qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b,
                 int depth, int first, int i, int j, qmdata *loop);
// The fairness path constraint of a path quantifier of kind 'a'/'e' over
// s_0 (offset b0) and s_1.. (offset b1): NULL without fairness list.
qmdata *bp2qfpc(int kind, qinfo *qi, const tree *program, const tree *fairness, int n, int k, int b0, int b1,
                int depth);
// The existential constraint from loop start d on: some d' >= d with
// s_d' = s_k and every fairness formula at some position d'+1..k.
qmdata *bp2qsfpc(const tree *const *fair, int n, int k, int b0, int b1, int d);
// The universal constraint: the existential one, or no state of the path
// repeated more often than there are fairness formulas.
qmdata *bp2qwfpc(const tree *const *fair, int n, int k, int b0, int b1);
// s_o occurs fewer than g times among s_d..s_k.
qmdata *bp2qntm(int n, int k, int b0, int b1, int o, int d, int g);
// The bound-0 formula: every (polarity 1) or some (polarity 0) initial
// state satisfies the bound-0 form of the property (polarity 0: of its
// negation).
qmdata *bp2qk0(qinfo *qi, const tree *program, const tree *fairness, const tree *property, int n, int polarity);

// ---- Linear existential formulas, "-LIN" (bp2q_lin.cpp) -------------------------

// The "E" node f on one path of kdepLIN(f, k) steps from offset b, with a
// disjunction over its loop positions; prints "bp2q - LIN".
qmdata *bp2qlin(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b,
                int depth);
// The alternatives of loop positions l..F (l = -1: the loop-free one first,
// left out under fairness); b is the offset of position 0.
qmdata *bp2qlin1(qinfo *qi, const tree *program, const tree *fairness, const tree *f, int n, int k, int b, int l,
                 int F);
// f at position e of the path under loop position l (-1: none).
qmdata *bp2qlin2(qinfo *qi, const tree *f, int n, int k, int b, int l, int F, int e);

// ---- Diameter test (bp2q_dm.cpp) ---------------------------------------------------

// True exactly when every state reached in i+1 steps from an initial state
// is initial or reached in at most i steps; FALSE for i = 0.  Sets
// qi->nvars to (2i+3)n.
qmdata *bp2dm(qinfo *qi, const tree *program, int n, int i);
