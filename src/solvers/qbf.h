// The internal QBF solver. A `qmdata` formula (q2nt) is flattened into a
// `qinfo`: its nodes in pre-order, each with a 0-ended list of literals and
// child references, an occurrence index from every literal and node to the
// AND/OR nodes that hold it, and a search state. The search walks the node
// tree from the root: AND/OR nodes are decided by searching their open
// sub-formulas in turn, a quantifier block by branching on its variables,
// one decision level per branch, with propagation after every decision.
//
// Records owned here: `qinfo` with `qclause`, the occurrence index `sdata`
// and the search state `qwdata`. A `qinfo` is made zeroed (`new qinfo()`) by
// bounded checking for each formula, the QBF encodings set its nvars, and
// QBFapply fills the rest and releases it (freeqinfo releases a qinfo at any
// stage). Callers: the solver layer of bounded checking (QBFapply,
// freeqinfo), q2nt (the counts of qmdsimp).
//
// Ids. A literal is +v or -v with 1 <= v <= nvars. Node j (0 <= j < nnodes,
// in pre-order, 0 the root) has the id nvars + j, by which its parent refers
// to it; ids run over -N..N with N = nvars + nnodes. Arrays indexed by id are
// centred: their pointer addresses the entry of id 0.
//
// Results of the search and propagation: -1 true, -2 false, -4 propagation
// done with the stop node undecided.
//
// Levels. The search state keeps one array of node counters; a decision
// level records in an undo log every counter it changes, and closing or
// restarting the level plays the log back. So the counters of every level
// are those a copy per level would hold, at the cost of the changes only.
#pragma once

#include "solvers/q2nt.h"

#include <vector>

// One flattened node.
//   parent  index of the parent node, -1 for the root
//   kind    'a', 'e', 'c' or 'd'
//   count   entries of list, the terminator not counted
//   list    into qinfo::lists: a block's variables then the reference to its
//           body (always node j+1), 0; an AND/OR node's literals then one
//           reference per sub-formula, 0
struct qclause {
    int parent;
    int kind;
    int count;
    int *list;
};

// Occurrence index: the run of an id lists, in ascending order, every AND/OR
// node whose list holds the id, once per occurrence. Runs lie in occ in the
// order +1, -1, +2, -2, .., +N, -N, each sized by the occurrences of the id
// anywhere in the lists (block entries size a run but are not listed).
struct sdata {
    int *occ;   // nints entries
    int *cnt;   // centred, -N..N: length of each run
    int *start; // centred, -N..N: where each run begins in occ
    std::vector<int> occv, cntv, startv; // storage of the three
};

// Search state.
struct qwdata {
    // Centred, -N..N. 0 free; 4 queued true, 8 queued false (queuing x sets
    // 4 at x and 8 at -x); 1 assigned true, 3 assigned false (assigning x
    // sets 1 at x and 3 at -x). A decided node has 1 at its id, 3 at -id.
    char *mark;
    // Every queued or assigned id in order, ended by 0 at trail[cur].
    std::vector<int> trail;
    int cur;
    int top;                  // current decision level, 0 at start
    std::vector<int> dec;     // dec[l-1]: decision literal of level l
    std::vector<int> lvstart; // trail position where each level begins
    // Node counters of the current level: for an undecided AND/OR node the
    // number of its entries not yet assigned, for an undecided block its
    // count; 0 once decided.
    std::vector<int> counts;
    // Undo log: (node, old counter) pairs, nundo ints in use; lvundo[l] is
    // nundo when level l was opened. Every change lowers a counter and no
    // counter rises while levels are open, so the changes of all open levels
    // together number at most the entries of all lists.
    std::vector<int> undo;
    int nundo;
    std::vector<int> lvundo;
    // Per variable: the block binding it, -1 for none, -2 for several.
    std::vector<int> binder;
    // Candidate variables and their scores of one variable choice.
    std::vector<int> cand;
    std::vector<float> score;
    std::vector<char> markv; // storage of mark
};

// One formula in flattened form.
struct qinfo {
    int nnodes;      // number of nodes
    int nvars;       // number of variables (set by the encoder)
    int nints;       // ints of all node lists
    int *lists;      // the node lists, in pre-order
    char *exist;     // centred, -nvars..nvars: 1 at v and -v when an 'e' block binds v
    qclause *nodes;  // the nodes, in pre-order
    sdata *occ;      // occurrence index
    qwdata *work;    // search state
};

// Set by every variable choice: 1 when the chosen literal is pure and gets
// one branch, 0 for a two-way branch.
extern int gSELflag;
// Counter decrements of the current look-ahead propagation.
extern int LUcount;
// Decisions of the search (levels opened by the branching, look-aheads not
// counted) since the last QBFapply began.
extern long long QBFnodes;
// When not null, every decision literal of the search is appended to it in
// the order made (a second branch appears as the negated literal).
extern std::vector<int> *QBFtrace;

// ---- Flattened form -------------------------------------------------------------

// Flattens the formula into qi (nvars, and nnodes and nints as qmdclauses
// and qmdlen give them, set beforehand): fills lists, nodes, nnodes and
// exist. An entry outside -nvars..nvars or 0, a block without body or a
// node of unknown kind is the fatal "md2qi".
void md2qi(const qmdata *f, qinfo *qi);
// The occurrence index of a flattened formula.
sdata *qi2sd(const qinfo *qi);
// The empty search state at level 0 (counters from the nodes' counts).
qwdata *sd2wd(const qinfo *qi);

// ---- Levels ---------------------------------------------------------------------

// Opens a level deciding lit: top+1, dec, lvstart, the literal appended to
// the trail (not marked). Returns the counters (now the new level's).
int *wdbranch0(qwdata *w, int lit);
// Replaces the current level's decision by lit: its trail entries are
// unmarked, its counter changes undone, the trail restarts with lit alone.
int *wdbranch1(qwdata *w, int lit);
// Closes the current level: its trail entries unmarked and cut, its counter
// changes undone, top-1.
void wdbranch0restore(qwdata *w);

// ---- Propagation ------------------------------------------------------------------

// Marks the trail entries of the current level from position from queued,
// then assigns and propagates every entry from there, the entries appended
// on the way included, with node stop as the stop node. -1 or -2 when the
// stop node or the root is decided true or false, else -4.
int qunitp(int stop, qinfo *qi, int from);
// The same with LUcount counting the counter decrements (the look-ahead).
int LUqunitp(int stop, qinfo *qi, int from);
// Propagates id becoming false (flag 1) or true (flag 0) over its run.
// Returns -1/-2 when the stop node or the root is decided, else 0.
int qunitprop1(qinfo *qi, int stop, int flag, int id);
// Decides node c with value v (1 true, 0 false) and passes it up.
// Returns -1/-2 when the stop node or the root is decided, else 0.
int qunitprop0(qinfo *qi, int stop, int c, int v);
// The literal reached from node j by following single open entries down
// (a block to its body, an AND/OR node with counter 1 to its first
// unassigned entry), or 0.
int qunitgetliteral(const qinfo *qi, int j);
// The literal to queue for the unit literal l of the unit node c (l itself
// for an existential, -l for a universal variable), or 0 when the climb from
// c's parent to l's block does not allow it. A unit node without parent is
// the fatal "assignable".
int assignable(const qinfo *qi, int c, int l);
// 1 when some entry of the 0-ended list is followed later by its complement.
int pnclause(const int *list);
// 1 when some entry of the 0-ended list occurs again later in it.
int ppclause(const int *list);
// Returns when every assigned id is on the trail; otherwise prints "CHECK0",
// the trail, "CHECK1" and the id, and is the fatal "checkconsistency".
void checkconsistency(const qinfo *qi);

// ---- Search ---------------------------------------------------------------------

// Decides the formula: 1 true, 0 false, -1 when the run's time limit
// (PARtimeup) passed during the search (no answer). Takes qi with nvars set
// and the formula; releases both. A null formula is the empty conjunction
// (true).
int QBFapply(qinfo *qi, qmdata *f);
// Searches node j at the current level: -1 true, -2 false, -3 when the
// run's time limit passed (the levels opened stay open). A literal of an
// AND/OR node left unassigned when the node is searched (a variable bound by
// no enclosing block) is the fatal "seldc".
int qbranching(int j, qinfo *qi);
// Searches block j at the current level by branching on its variables; v is
// the result that ends the search early (-1 for an 'e' block, -2 for 'a').
int qbranchingea(int v, int j, qinfo *qi);
// Score of variable v: P * N over the weights of its positive and negative
// occurrences, -1 when it has no live positive one, -2 when no live negative
// one.
float ev0(const qinfo *qi, int v);
// The literal to branch on in block j, 0 when every variable of the block is
// assigned; sets gSELflag.
int sel_ev1(int j, qinfo *qi);
// The candidate (of n) with the greatest product of its two look-ahead
// counts; a look-ahead that decides the block returns its literal at once.
int lookuplist(int j, qinfo *qi, const int *cand, int n);

// Releases the search state / the whole qinfo (any of its parts may be
// missing).
void freeqwdata(qwdata *w, qinfo *qi);
void freeqinfo(qinfo *qi);
