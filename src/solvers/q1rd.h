// Quantifier-tree preprocessing of the linear QBF encoding ("-LIN2"): nested
// blocks of one kind are merged into one block, two universal blocks under
// one AND (two existential blocks under one OR) are merged into one block
// over the conjunction (disjunction) with the variables of the shorter block
// renamed onto the longer one's, and every other block below an AND/OR node
// is moved above it, so that a formula approaches prenex form with fewer,
// longer blocks. All steps work in place on `qmdata` trees (q2nt) and rely on
// every block binding variables of its own. Each merge under an AND/OR node
// prints "0QBF-prep0md", each move "1QBF-prep1md1".
//
// Called by the QBF encoding of bounded checking on each finished formula.
#pragma once

#include "solvers/q2nt.h"

// Merges every block with a body block of the same kind, everywhere (chains
// of like blocks collapse into one). A null formula is left alone.
void prep0md0(qmdata *f);
// Merges block x with its body when the body is a block of kind `kind`: x's
// list becomes its variables followed by the body's, x's body the body's
// body. 1 when merged, else 0.
int prep1md0(qmdata *x, int kind);
// Bottom-up: merges like blocks under AND/OR nodes and moves the other
// blocks above their AND/OR nodes. A null formula is left alone.
void prep0md(qmdata *f);
// Merges block P (held by cell a) and block Q of the same kind (held by cell
// b, already unlinked) into one block over a new node of kind `kind` holding
// P's and Q's bodies; frees Q and cell b.
void prep1merge(qmdata *a, qmdata *b, int kind);
// In every AND/OR node of f, each literal of the variable from[i] becomes
// the same literal of to[i] (both lists 0-ended, to at least as long).
void prep1rename(qmdata *f, const int *from, const int *to);
