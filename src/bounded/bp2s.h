// SAT encodings of one bounded check: the path counts of a property, the
// LTL encodings over one path (bp2s_ltl.cpp), the ACTL/ECTL encodings over
// several paths tied by state equalities (bp2s_ctl.cpp), the long-path
// encoding of linear existential formulas (bp2s_lin.cpp), and the unrolled
// system with the definitional conversion into a clause set (bp2s.cpp).
//
// Formulas are trees in negation normal form over the Boolean state
// variables 1..N: "&", "|", "A", "E", "F", "G", "X" (operand on the right),
// "U" and "R" (phi left, psi right), and as leaves numbers or "!" over a
// number.  A "G" whose left child is a number n is the bounded G (the
// operand holds at the current position and the n positions after it).
//
// Numbering of a bounded check with P paths of k steps: step j of path p
// (1-based) is state s = (p-1)(k+1) + j; Boolean variable v of state s is
// the clause variable s*N + v; definition variables lie above all of them.
// Every encoder returns a new tree; its inputs stay as they are.
//
// Called by the bounded checking loops (bmc.cpp), by run control for the
// path count of the "PAT" line, and by the QBF side for the one-kind
// formulas it hands to the SAT solver (CNFspec2model).
#pragma once

#include "base/tree.h"
#include "solvers/q0cnf.h"

#include <cstddef>

// Most integers one part of a clause set (system, property) may hold.
constexpr long long MAXSTRING = 67108864;

// A growing block of clause integers (malloc'ed, so that a clause set can
// take it over).  push() past MAXSTRING integers is the fatal "MAXSTRING"
// error, raised before anything beyond the limit is stored.
struct intbuf {
    int *v = nullptr;
    size_t n = 0;
    size_t cap = 0;
    int zeros = 0;  // clause terminators stored
    intbuf() = default;
    intbuf(const intbuf &) = delete;
    intbuf &operator=(const intbuf &) = delete;
    ~intbuf();
    void push(int x);
    // Hands the block over (the buffer is empty afterwards).
    int *release();
};

// ---- Path counts (bp2s_ltl.cpp) ---------------------------------------------

// Universal and existential path counts of a formula at bound k (0 for NULL
// and for k = 0).  Saturate at a value far above the int range; the callers
// that turn them into variable numbers check the range.
long long fkx(const tree *f, int k);
long long gkx(const tree *f, int k);
// Number of paths of the SAT encoding: fkx of the property (polarity != 0)
// or gkx of its negation (polarity 0); 1 when k = 0 or the count is 0.  The
// flags (opLIN) do not change the count.  A count beyond the int range is
// the fatal "bp2s paths" error.
int SPECnpath(const tree *property, int polarity, int k, int flags);

// ---- LTL encodings over one path (bp2s_ltl.cpp) ---------------------------

// An encoder of a formula at a position, for the chain builders.
using ltlenc = tree *(*)(const tree *f, int k, int i, int N);

// Prefix encoding [f]_i (proof polarity, applied to the negated property).
tree *SPECltl2f1(const tree *f, int k, int i, int N);
// op(enc(first), op(enc(first+1), .. enc(last))), nested to the right;
// NULL when last < first.
tree *makeform_ll(ltlenc enc, const tree *f, int k, int first, int last, char op, int N);
// Loop encoding (counterexample polarity): [f] without a loop, or with the
// transition from state k back to a loop start l = 0..k and [f] under l.
// `loopstart` is -1 at the top call.  TRANS NULL means no transition.
tree *SPECltl2f0(const tree *f, int k, int loopstart, int N, const tree *TRANS);
// [f]^l_i: the encoding at position i under loop start l (-1: no loop),
// with the end position e of the enclosing chain.
tree *ltl2f0b(const tree *f, int k, int i, int N, int l, int e);
// The chain of ltl2f0b over the positions first..last under loop start l.
tree *makeform_l0(const tree *f, int k, int first, int last, char op, int N, int l);

// ---- ACTL and ECTL encodings (bp2s_ctl.cpp) -------------------------------

// Proof-polarity encoding of an ACTL formula at (d, c, e): d paths used, c
// the current path (0 outside every quantifier), e the position on it.
// The top call is (0, 0, 0).  State equalities are "=" nodes over state
// indices and nested paths are guarded by ":" nodes (see SPECreplcolon).
tree *actl2f1a(const tree *f, int k, int N, int d, int c, int e);
// Counterexample-polarity encoding of an ECTL formula (the negated
// property), same coordinates.
tree *actl2f0a(const tree *f, int k, int N, int d, int c, int e);
// Callbacks for treedopost after the equalities are expanded: a guard ":"
// becomes "&" (counterexample polarity), or "|" of the negated equality and
// the operand (proof polarity).
tree *SPECreplcolon(tree *node);
tree *SPECreplcolonneg(tree *node);

// ---- Linear path formulas (bp2s_lin.cpp) ----------------------------------

// 1 when no "A"/"E" is reachable from the root through "&"/"|" only.
int isProp(const tree *f);
// 1 when the formula is a linear existential path formula.
int isLIN(const tree *f);
// 1 when linear with an existential G or R at its head.
int isLINu(const tree *f);
// Path quantifiers along the deepest chain; a quantifier whose operand is
// not "F", "G", "X", "U" or "R" is the fatal "depLIN" error.
int depLIN(const tree *f);
// Length m of the long path of a linear formula at bound k.
long long kdepLIN(const tree *f, int k);
// Path offset count of the linear encoding.
long long gkxLIN(const tree *f, int k);
// actl2f0a with the long-path encoding for linear "E" formulas of depth 2
// and more ("-LIN").
tree *LINactl2f0a(const tree *f, int k, int N, int d, int c, int e, const tree *TRANS);
// The long-path encoding of one linear "E" formula on paths p .. p+D-1
// glued end to start, positions 0..m; `loopstart` -1 at the top call.
tree *SPEClin2f0(const tree *f, int k, int loopstart, int N, int p, long long m, const tree *TRANS);
// Encoding at position i of the long path under loop start l (-1: none),
// with the end position e of the enclosing chain.
tree *lin2f0b(const tree *f, int k, int p, long long m, long long i, int N, long long l, long long e);
// The chain of lin2f0b over the positions first..last.
tree *makeform_lin0(const tree *f, int k, int p, long long m, long long first, long long last, char op, int N,
                    long long l);

// ---- Fair counterexamples (bp2s_fair.cpp) -----------------------------------

// Under FAIRNESS (a ";"-list of formulas over 1..N) the counterexample
// polarity looks for fair lassos only: a path of k steps whose last state
// repeats the state at a loop start l < k and whose loop l+1..k meets every
// fairness formula, its temporal operators read on the infinite path that
// the lasso stands for.  fairltl2f0: f (the negated property) without path
// quantifiers, on path 1.  fairectl2f0: f an ECTL formula (the negated ACTL
// property), every "E" on a lasso of its own, paths numbered as by
// actl2f0a, nested paths guarded by ":" nodes.  Both give "_" at k = 0.
tree *fairltl2f0(const tree *f, int k, int N, const tree *fairness);
tree *fairectl2f0(const tree *f, int k, int N, const tree *fairness);

// ---- Clause sets (bp2s.cpp) ---------------------------------------------------

// The clause set of one bounded check at bound k and polarity (1 proof,
// 0 counterexample).  The range constraints are passed on and not used.
// The caller releases the result with cnfmodelfree.
cnfmodel *bp2s(const tree *program, const tree *VARC, const tree *property, int N, int k, int polarity, int lin);
// The property class: "E" is the fatal "bp2s specificaiton problem"; "A"
// goes to bp2sCTL, everything else to bp2sLTL.
cnfmodel *bp2s0(const tree *program, const tree *property, int N, int k, int polarity, int lin);
cnfmodel *bp2sLTL(const tree *program, const tree *property, int N, int k, int polarity, int lin);
cnfmodel *bp2sCTL(const tree *program, const tree *property, int N, int k, int polarity, int lin);
// The counterexample-polarity clause set of bp2s under FAIRNESS (the
// fairness list, not NULL): the unrolled system and the fair encoding of
// the negated property (fairltl2f0 or fairectl2f0), on SPECnpath paths.  A
// property with "E" is the fatal "bp2s specificaiton problem".
cnfmodel *bp2sfair(const tree *program, const tree *property, const tree *fairness, int N, int k, int lin);
// The unrolled system: INIT on state 0, then a copy of TRANS for every step
// of every path (NULL INIT: no constraint; NULL TRANS: no transition).
cnfmodel *CNFsys2model(const tree *INIT, const tree *TRANS, int N, int k, int P);
// The clauses of a formula, definition variables numbered from m + 1.  A
// constant root gives the clause -1 | 1 (true) or the units -1 and 1
// (false).
cnfmodel *CNFspec2model(const tree *formula, int m);
// Definitional conversion of a formula asserted as a whole (the formula is
// consumed; constants inside it are folded away first), fresh variables
// above m; appends the clauses to `out` and returns the new highest
// variable.  More than 67,108,864
// integers in `out` is the fatal "MAXSTRING" error, a variable number
// beyond the int range the fatal "bp2s variable" error.  With `share`, a
// disjunct that occurs again as an equal tree reuses the variable of its
// first occurrence.
int CNFnnf2cnf(tree *formula, int m, intbuf &out, bool share = false);
