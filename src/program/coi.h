// Dependency analysis, cone of influence and variable order of the integer
// program, after the rewriting passes and before the Boolean numbering (which
// then follows the new VAR list).
//
// Dependencies: for every assignment Ox = r of a transition g : b (an "="
// node of the body with a next-state leaf on its left), D[x][v] counts the
// current-state leaves Vv of r and C[x][v] those of the guard g; a frame
// Ox = Vx counts nothing.  x and v are related when D or C links them in
// either direction.
//
// Run control calls, at the variable-order stage:
// - var_order with a variable-order file ("-v"): the variables it lists
//   come first, in its order;
// - DEPanalysis(program, 0) ("-Ovord"): all variables ordered by their
//   dependencies, heavily connected ones first, each next place given to
//   the variable most connected to those already placed;
// - DEPanalysis(program, k) ("-Om"): the program pruned to the cone of
//   influence of property k and the fairness constraints.
//
// The cone keeps the verdict of the check.  Besides the related variables
// it follows every variable that shares a transition (outside the frame
// equations) or a conjunct of INIT with a variable already in it, so a kept
// transition never loses a part of its guard or of its body, and a kept
// variable never loses an initial constraint.  The conjuncts of INIT over
// removed variables only are dropped together, so a removed variable whose
// conjuncts may hold in no state of its range (one that no value of the
// range meets, two on the variable, one over two variables) is taken into
// the cone: the initial states stay the same, and so does the warning
// about a model without them.  A transition of removed
// variables only becomes a step that changes nothing; that is harmless for
// properties decided by reachability alone (A G, A R, E F, E U, without
// fairness), so for any other property the program is pruned only when no
// such transition arises.
#pragma once

#include "base/tree.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct prg;

// The matrices D and C over the n declarations of VAR (positions 0..n-1 in
// list order), row x the assigned variable.  Kept sparse: a wide model (an
// array of tens of thousands of elements) relates each variable to a few
// others only, and n * n entries would not fit in memory.
struct depmatrix {
    int n = 0;

    explicit depmatrix(int n = 0) : n(n), rows(size_t(n)) {}
    // D[x][v] += dk and C[x][v] += ck.
    void add(int x, int v, int dk, int ck);
    int d(int x, int v) const { return entry(x, v).d; }
    int c(int x, int v) const { return entry(x, v).c; }
    // D[x][v] + C[x][v] + D[v][x] + C[v][x], the weight of the pair.
    int both(int x, int v) const { return d(x, v) + c(x, v) + d(v, x) + c(v, x); }
    bool related(int x, int v) const { return d(x, v) + c(x, v) > 0 || d(v, x) + c(v, x) > 0; }
    // The v with related(x, v), in ascending order.
    const std::vector<int> &relatives(int x) const;

  private:
    struct counts {
        int d = 0, c = 0;
    };
    std::vector<std::unordered_map<int, counts>> rows;
    // relatives() of every x, made on first use after the last add.
    mutable std::vector<std::vector<int>> links;
    mutable bool linked = false;

    counts entry(int x, int v) const;
};

// The whole analysis on an integer program tree: k = 0 reorders VAR by the
// dependencies, k > 0 prunes the program to the cone of property k (1-based
// in SPEC) and of the FAIRNESS list.  Fatal "DEPanalysis" for a TRANS
// element that is not a transition, "DEPadd" for an assigned name that VAR
// does not declare, "DEPaddnum" for a current-state name that VAR does not
// declare.
void DEPanalysis(tree *program, int k);

// 1 when a transition of the program calls a PROCEDURE (a call split off
// into the process table).  The cone does not follow what a procedure
// changes, so run control prunes nothing then.
int DEPcalls(const prg *program);

// D and C of the program's TRANS section over its VAR section.
depmatrix DEPmatrices(tree *program);

// The cone of property k: the positions of the variables of the seed (the
// property and the FAIRNESS list) closed under the links above, in the
// order found.  seeded is false when there is no seed (no property k and
// no fairness).
std::vector<int> DEPvarlist(tree *program, int k, const depmatrix &m, bool &seeded);

// 1 when pruning to the cone keeps the verdict of property k (see above).
int DEPexact(tree *program, int k, const std::vector<int> &cone);

// Prunes the program to the cone: VAR keeps the declarations on it, in
// their order; every relation of INIT, of the transitions (guards other
// than "^" and "_", and bodies) and of SPEC that names a removed variable
// becomes "^"; then everything below VAR is simplified bottom-up
// (TLFnnfsimp).  Transition nodes keep their identity.
void DEPsimp(tree *program, const std::vector<int> &cone);
// The formula with every relation ("<", "=", ">", "B", "{", "}") that holds
// a V or O leaf of a variable VAR does not declare replaced by "^"; returns
// the new root.
tree *DEPsimplify2(tree *f, const tree *var);
// 1 when a V or O leaf of the formula names a variable VAR does not declare.
int DEPsomeninlist(const tree *f, const tree *var);

// The weights of the dependency order, w0 then w (see coi.cpp).
std::vector<int64_t> DEPcalcweight(const depmatrix &m);
// Exchange sort by descending weight: for i < k, when w[i] < w[k], the two
// places swap (weights and order together).
void DEPsort(std::vector<int> &order, std::vector<int64_t> &w);
// The score of candidate v against the placed prefix order[0..p-1]: the sum
// over d < p with related(order[d], v) of 1048576 / (d+1) / (d+1).
int64_t dweight(int p, int v, const std::vector<int> &order, const depmatrix &m);
// The greedy refinement of a sorted order, in place (see coi.cpp).
void DEPrefine(std::vector<int> &order, std::vector<int64_t> &w, const depmatrix &m);
// The dependency order of the variables: sorted by weight, then refined.
std::vector<int> DEPorder(const depmatrix &m);

// The variable-order file: VAR becomes copies of the declarations the file
// names, in file order, then copies of the others in their VAR order.  A
// file that cannot be read prints "ERROR:      %s not found" and returns 0
// (the run stops); otherwise 1.  A line that names no declared variable
// prints "in varfile:" and the name, one that names a variable again prints
// "in varfile:" and "<name> named twice"; both are skipped.  A bracketed
// name that resolves to nothing prints the name and ends the run with the
// fatal "varfile 1"; one that grows past 63 characters prints the line and
// ends it with the fatal "label length".
int var_order(prg *program, const char *path);
// The variable a line of the file denotes (see coi.cpp), `declared` the
// declared list with arrays whole (VLIST); lineno names the line in the
// errors.
std::string var_order_vn(const std::string &line, const tree *declared, int lineno);
