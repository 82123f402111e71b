// Formula toolkit: negation by operator duality, negation normal form, the
// one-node simplifier with constant folding, reduction of propositional
// formulas by literal substitution (tlf.cpp); clause and cube normal forms
// with subsumption (tlf_cnf.cpp); classification of temporal properties by
// the operators they contain (tlf.cpp).
//
// The same functions serve temporal properties (A, E, X, F, G, U, R) and the
// program's own conditions, at the integer level (relations over numbers and
// variables) and at the Boolean level (atoms are variable numbers).
//
// Terms used below:
// - An operator is recognised by the first character of its label.  Unary
//   operators ("!", "A", "E", "X", "F", "G") have their operand on the right.
// - Atom: a node whose label begins with a decimal digit.  Literal: an atom,
//   or "!" over an atom.  Constants: "^" true, "_" false.
// - "I" is implication (a I b), "~" equivalence (a ~ b).
//
// Every transformation works in place: it rewrites and releases nodes of the
// tree it is given and returns the root of the result, which the caller
// stores in place of the old root.  The predicates and the classification
// only read.
#pragma once

#include "base/tree.h"

/* ---------------------------------------------------------------------
   Negation, normal form and simplification (tlf.cpp)
   --------------------------------------------------------------------- */

// Dual-operator table: characters pair up by position (0-1, 2-3, ...).
// Positions 0..9 (quantifiers, temporal operators, "&", "|") negate their
// operands too; positions 10..17 (relations, constants) do not.
extern const char DUALOPRS[];

// 1-based position of c in DUALOPRS, 0 when it is absent.
int TLFdualopr(char c);

// Negation pushed one level down by duality (NULL gives NULL): an atom gets
// a "!" above it, a "!" is removed, an operator of DUALOPRS becomes its dual
// (and for positions 0..9 its operands are negated), a I b becomes a & !b,
// a ~ b becomes a ~ !b.  Any other label is printed on standard output and
// the run stops with the fatal "undefined operator 0".
tree *TLFnegate(tree *f);
// Negation normal form: "!" only in front of atoms, "I" and "~" expanded.
// Relations and constants are left alone with their operands; "#", ":" and
// ";" are walked through.  A node it does not know is logged to the main log
// as "undefined operator 1: <label>" and left unchanged.
tree *TLFnnf(tree *f);
// One-node simplifier, a callback for treedopost (the node's children are
// already simplified): "!" over constants, the literal and constant rules of
// "&" and "|" (and the constant rules of "N" and "M"), ":" simplifies its two
// children once more, anything else goes to TLFnnfsimpATF.
tree *TLFnnfsimp(tree *node);
// Folds an operation between two numbers: "+", "-" (0 when negative), "*",
// "/", "%" to a number and the relations "<", "=", ">", "B", "{", "}" to a
// constant.  Computed in 64 bits; not folded when an operand is not a 32-bit
// number, when the result does not fit 32 bits, or for "/" and "%" by zero.
tree *TLFnnfsimpATF(tree *node);
// Reduces every maximal propositional part of f (atoms, "!", "&", "|") by
// substituting literals into their siblings and simplifying, twice.
tree *TLFred(tree *f);
// What a reduction found out about its result: whether it is
// propositional, and whether it is a fixed point of TLFred (reducing it
// again would give the same tree).
struct TLFreduced {
    bool prop;
    bool settled;
};
// TLFred(f) for a walk that reduces bottom-up: `left` and `right`, when not
// NULL, are what the reduction of f's operands found out (the operands are
// unchanged since), so that settled operands are not reduced again.  The
// result is the tree TLFred gives; `out` (when not NULL) receives what is
// known about it.
tree *TLFredknown(tree *f, const TLFreduced *left, const TLFreduced *right, TLFreduced *out);
// One reduction pass over a propositional formula: for a chain of "&" ("|")
// nodes, each literal of the chain (in pre-order, one per atom) is made true
// (false) throughout the formula, and the result is the remaining formula
// with the literals and-ed (or-ed) back on, first found outermost.
tree *TLFnnfred(tree *f);
// Replaces, below "&", "|", ";" and "!", every atom with the label of the
// literal L by the constant that makes L true.
tree *TLFnnfred0(tree *f, const tree *L);
// A copy of the first literal (pre-order) in the chain of op nodes at the
// top of f, or NULL.
tree *tislit(const tree *f, char op);
// 1 when f is built from atoms with "!", "&", "|" only (NULL counts).
int TLFisprop(const tree *f);
// 1 when one node is an atom and the other "!" over an atom of that label.
int TLFisneg(const tree *a, const tree *b);
// 1 when both are atoms under the same number of "!" with equal labels.
int TLFissame(const tree *a, const tree *b);

/* ---------------------------------------------------------------------
   Clause and cube normal forms (tlf_cnf.cpp)

   Input: literals, constants, "&" and "|", negations at the atoms only.
   A clause is a literal or a right-nested "|" chain of literals, ordered by
   the number of their atom (labels that read as the same number are
   ordered by their text), each atom at most once.  A clause set is a
   clause or a "&" tree of clauses; "^" is the empty set, "_" the empty
   clause.  All functions consume their tree arguments.
   --------------------------------------------------------------------- */

// Conjunctive normal form.  A node other than "&" and "|" above the
// literals is the fatal "TLFcnf".
tree *TLFcnf(tree *f);
// Disjunctive normal form: TLFnegate(TLFcnf(TLFnegate(f))).
tree *TLFdnf(tree *f);
// A budget of work for TLFcnf and TLFdnf from now on, in two measures
// (negative: no limit): `pairs` counts the clause pairs their distributions
// merge and the clause inclusion tests, `nodes` the tree nodes their
// distributions copy, with the work the caller charges (TLFcnfcharge).
// Normal forms can grow exponentially with the formula: once either measure
// is spent, TLFcnfoverbudget() is true and every normal form comes out as
// "^" at once, for the caller to throw away.
void TLFcnfbudget(long long pairs, long long nodes = -1);
bool TLFcnfoverbudget();
// Charges work of the caller's own (tree nodes it copied or walked while it
// built the formulas it puts in normal form) to the node measure of a
// running budget.
void TLFcnfcharge(long long nodes);
// A clause set for A | B (sets A and B); B is copied once for every clause
// of A but the last.
tree *TLFcnfdistr(tree *A, tree *B);
// A clause set for A | B (clause A, set B).
tree *TLFcnfdistr2(tree *A, tree *B);
// The clause A | B ("^" when they hold complementary literals).  A
// conjunction in place of a clause is the fatal "TLFmerge".
tree *TLFcnfmerge(tree *A, tree *B);
// The clause C with the literal inserted in order; neg is 1 when the
// literal is negative.
tree *TLFcnfinsert(tree *lit, tree *C, int neg);
// The set S without the clauses that contain a clause after them.
tree *TLFcnfsimp(tree *S);
// The clauses of A put in front of B, last first, each dropped when B
// already holds a clause contained in it.
tree *TLFcnfsimp2(tree *A, tree *B);
// One clause C put in front of B unless B holds a clause contained in C.
tree *TLFcnfsimpinsert(tree *C, tree *B);
// 1 when some clause of the set B has all its literals in clause C (B "_",
// the empty clause, is contained in every clause).
int TLFin(const tree *C, const tree *B);
// 1 when every literal of clause D occurs in clause C.
int TLFinc(const tree *D, const tree *C);
// 1 when the literal occurs in clause C.
int TLFinc1(const tree *lit, const tree *C);

/* ---------------------------------------------------------------------
   Classification of properties (tlf.cpp)
   --------------------------------------------------------------------- */

// Operator mask: 0x01 A, 0x02 E, 0x04 F, 0x08 G, 0x10 R, 0x20 U, 0x40 X
// occur; 0x80 some node of one of them has a node of the same operator
// below it.  NULL gives 0.
unsigned char TLFnnftype(const tree *f);
// 1 when every temporal operator stands directly under "A" or "E" (A F G q
// and A G F q, E likewise, count as one operator); NULL gives 1.
int TLFisCTLx(const tree *f);
