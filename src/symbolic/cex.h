// Counterexamples of the symbolic engine: the counterexample store `cexvec`
// that the invariance and deadlock checks fill with the layers of their
// search, the selection of one concrete path through those layers, the
// optional narrowing of its last state ("-optcex") and the counterexample
// file "<base>.cex" with its "--- STATE %i ---" and "--- TRANS %i ---"
// blocks.
//
// The checks (dmc) make the store and hang it on ggt->cex; run control calls
// CEXoptcexprepare after the Boolean encoding and CEXoptcex and CEXwrite when
// a check leaves a store. The store is never freed.
#pragma once

#include "base/tree.h"
#include "symbolic/tbdmm.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct opdata;

// Slots of a store; list 2 starts at CEXlist2. The two lists together hold
// at most CEXlist2 - 1 sets.
constexpr int CEXslots = 32768;
constexpr int CEXlist2 = 16384;

// The counterexample store. List 1 (slots 0 ..) holds the forward layers of a
// search: the first set, then the images in the order computed, each state
// of a layer having a predecessor in the layer before. List 2 (slots
// CEXlist2 ..) holds the bad-side chain, which the checks leave as the one
// bad set. Every registered set is a root of the diagram store.
struct cexvec {
    tbd items[CEXslots];
    int count;   // sets in list 1
    int count2;  // sets in list 2
};

// A new zeroed store holding `first` in list 1 and `bad` in list 2; NULL
// when it cannot be allocated (the check then goes on without a store).
cexvec *CEXinit(tbd first, tbd bad);
// Registers the set in list 1 (list1 nonzero) or list 2 and keeps it as a
// root; nothing without a store. A registration that brings the two counts
// together to CEXlist2 is the fatal "CEXreg".
void CEXreg(cexvec *store, tbd set, int list1);

// Replaces the layers by one path: slots 0 .. count-1 of list 1 each hold one
// state (a cube), count2 becomes 0, and tr[i] holds the 1-based number of
// the transition from state i to state i+1 (tr needs room for count + count2
// entries). The path ends in a state of the last set of list 2, taken from
// the deepest layer that meets it. When no layer meets it both counts become
// 0 (no path). Fatal "TBDbwSelectOne" / "TBDfwSelectOne" when a layer has no
// state connected to the next.
void CEXselect(cexvec *store, int *tr);
// Writes block i: "--- STATE %i ---", then "%s\t=%i" for every variable of
// the list, its value read from the cube in slot i (first bit the most
// significant; a bit the cube leaves open counts as 1). A slot holding no
// state writes the header alone.
void CEXwriteState(const cexvec *store, int i, FILE *out, const tree *vars);
// The values of the variables of the list in the cube x, as block i shows
// them: name (renamed by CEXrename) and value, in list order; none when x is
// empty.
std::vector<std::pair<std::string, int>> CEXvalues(tbd x, const tree *vars);
// Writes "--- TRANS %i ---" with tr[i].
void CEXwriteTr(const int *tr, int i, FILE *out);
// Copies the name into buf (room for strlen(name) + 1 characters), each
// "_x_" and the decimal digits after it written as "[%i]" with their value
// (0 when there are none): "a_x_7" becomes "a[7]". Returns buf.
char *CEXrename(const char *name, char *buf);

// Looks the variable named by "-optcex" (op->optcex) up in the Boolean
// variable list (exact name) and sets op->optlo and op->opthi to its first
// and last Boolean variable numbers; they stay 0 when it is not found.
void CEXoptcexprepare(const tree *vars, opdata *op);
// With a variable looked up, a store, a non-empty list 1 and exactly one set
// in list 2: narrows the deepest layer's bad states to those where the
// variable takes its smallest value, and prints
// "(MIN,MAX)(%s) = (%i,%i)" with the smallest and largest value among the
// bad states of that layer. The layer is the last one of list 1, or, when
// that holds no bad state, the deepest one that does (nothing when none
// does).
void CEXoptcex(cexvec *store, const opdata *op);
// The counterexample file of the model path: gfilename(path) + ".cex",
// created beside the model. Selects a path (CEXselect) and writes state
// block 0, then for every further state "--- TRANS %i ---" and its block.
// Without a path only block 0 is written, with one state of the first set of
// list 1. Nothing without a store or when the file cannot be created; and
// nothing, but a line on standard output that says so, when the file is one
// of the run's input files (the model itself, say "m.cex").
void CEXwrite(cexvec *store, const tree *vars, const char *modelpath);
