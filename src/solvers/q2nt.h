// Quantified-formula trees: the node record `qmdata` in which the QBF
// encodings of bounded checking build their formulas, the nested QBF text
// form written for external solvers and dump files, the flattening that
// merges nested AND and OR nodes before the internal solver takes a formula,
// the two size counts that size the solver's flattened copy, the release of a
// tree, and the descending float sort of the solver's variable choice.
//
// Records owned here: `qmdata`. A tree belongs to whoever holds its root and
// is released whole by freeqmdata. Callers: the QBF encodings and the solver
// layer of bounded checking, the internal QBF solver (qbf) and the quantifier
// preprocessing (q1rd).
//
// Allocation: nodes and chain cells are made with `new qmdata`, item lists
// with `new int[]` (qmdnew, qmdcell and qmdalloc do both); freeqmdata releases
// them with delete and delete[].
#pragma once

#include <cstdio>
#include <initializer_list>
#include <vector>

struct qinfo;

// Node kinds (character codes).
constexpr int QMDall = 'a';    // for all the listed variables, the body
constexpr int QMDexists = 'e'; // there exist the listed variables, the body
constexpr int QMDand = 'c';    // conjunction of the literals and sub-formulas
constexpr int QMDor = 'd';     // disjunction of the literals and sub-formulas

// One node of a formula, or one chain cell.
//   items  owned, 0-terminated: the kind, then the block's variables ('a',
//          'e') or the node's literals ('c', 'd'); null in a chain cell.
//   child  block: its body; AND/OR node: its first sub-formula (or null);
//          chain cell: the sub-formula it holds.
//   next   AND/OR node: its first chain cell; chain cell: the next cell.
// The sub-formulas of an AND/OR node are its child, then the child of each
// chain cell along next.
struct qmdata {
    int *items;
    qmdata *child;
    qmdata *next;
};

// ---- Building -----------------------------------------------------------------

// An item list of room for the kind, n entries and the terminator, all 0.
int *qmdalloc(int n);
// A new node with the item list {kind, entries[0..n-1], 0}; no sub-formulas.
qmdata *qmdnew(int kind, const int *entries, int n);
qmdata *qmdnew(int kind, std::initializer_list<int> entries = {});
// A new chain cell holding sub, followed by next.
qmdata *qmdcell(qmdata *sub, qmdata *next = nullptr);

// Releases a tree: its child sub-tree, its next sub-tree, its item list and
// the node. A null tree is nothing to release.
void freeqmdata(qmdata *tree);

// ---- Walks --------------------------------------------------------------------

// Calls f on each sub-formula of node x in order: a block's body; an AND/OR
// node's child, then the child of each chain cell. Null ones are skipped; a
// node of another kind has none. T is qmdata or const qmdata.
template <class T, class F> void qmdsubs(T *x, F f)
{
    if (x->items == nullptr)
        return;
    const int kind = x->items[0];
    if (kind == QMDall || kind == QMDexists) {
        if (x->child != nullptr)
            f(x->child);
    } else if (kind == QMDand || kind == QMDor) {
        if (x->child != nullptr)
            f(x->child);
        for (T *c = x->next; c != nullptr; c = c->next)
            if (c->child != nullptr)
                f(c->child);
    }
}

// Calls f on every node of the tree (chain cells are not nodes), in no
// particular order except that f sees a node before its sub-formulas, which
// it may change. The walk keeps its own stack, so any depth is fine.
template <class T, class F> void qmdeach(T *tree, F f)
{
    std::vector<T *> todo;
    if (tree != nullptr)
        todo.push_back(tree);
    while (!todo.empty()) {
        T *x = todo.back();
        todo.pop_back();
        f(x);
        qmdsubs(x, [&](T *y) { todo.push_back(y); });
    }
}

// ---- Text form ------------------------------------------------------------------

// Writes the tree in the nested QBF text form: "QBF", the variable count
// (nvars of the qinfo, nothing else of it is read), the root, "QBF". The
// stream stays open.
void qmdwrite(const qmdata *tree, const qinfo *qi, FILE *f);
// Writes one node and its sub-tree; mark is 'q' for the body of a block
// (it then continues the block section of its parent), else 0.
void qmdwrite1(const qmdata *node, FILE *f, int mark);
// The positive entries of a 0-terminated list on one line, the absolute
// values of its negative entries on the next; each number as "%i ".
void pnintwrite(const int *list, FILE *f);

// ---- Flattening and counts ---------------------------------------------------------

// Merges, in place, every AND/OR sub-formula of the same kind, and every
// childless one-literal AND/OR node, into its AND/OR parent (blocks are
// passed through). Each merge lowers qi->nnodes by 1 and qi->nints by 2.
void qmdsimp(qmdata *tree, qinfo *qi);
// Merges the sub-formula other, held by cell (node itself or one of node's
// chain cells), into node: other's literals are appended to node's, other's
// sub-formulas take other's place in node's sequence; other is released.
void mdmoveup1(qmdata *node, qmdata *cell, qmdata *other);
// Number of nodes of the tree, chain cells not counted.
int qmdclauses(const qmdata *tree);
// Number of ints the solver's flattened lists of the tree take: per block
// its variables, the body reference and a terminator; per AND/OR node its
// literals, one reference per sub-formula and a terminator.
int qmdlen(const qmdata *tree);

// ---- Sorting --------------------------------------------------------------------

// Sorts keys[lo..hi] in descending order and makes the same moves in the
// parallel array items (a quicksort with the last key of a range as pivot).
void quicksort_abf(float *keys, int *items, int lo, int hi);
// The same sort, except that ranges lying wholly at or beyond position
// `limit` are left unsorted: positions lo..limit-1 come out exactly as the
// full sort leaves them.
void quicksort_abf_head(float *keys, int *items, int lo, int hi, int limit);
