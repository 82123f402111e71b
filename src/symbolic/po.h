// Partial-order reduction of the invariance search ("-po", "-po2").
//
// Atomic sections: a transition whose guard tests the reserved variable
// "krmtoken" for 0 starts an atomic block of its process; the block holds
// it and the non-atomic transitions that follow it through the process's
// program counter (a variable named "pc" or "<instance>.pc"). invPOinit
// derives four tables from the transitions of the loaded model (run control
// calls it once, right after loading, when the thousands digit of the
// algorithm code is not 0):
//   atomicTrs[i]        transition i is atomic
//   POvisibleTrs[i]     i is atomic and its block writes a variable of the
//                       properties (all SPEC properties of the model)
//   POdependent[i][j]   i, j atomic, of different processes, and i's block
//                       writes a variable read by j's block (j itself: its
//                       body only); the token counts
//   POenable[i][j]      i, j atomic, of different processes, and i's block
//                       writes a variable of j's guard; the token counts
// Index i is the position in the TRANS list, which is also the position of
// the transition in the symbolic program.
//
// The reduced search fires, per state, an ample set of transitions: each
// frontier state goes to its first transition t that has a successor
// there; when t's group (the steps of its process at the value the
// process's counter has) is atomic, invisible to the properties and shares
// no variable (the token included) with another process, the state fires
// that group alone, and otherwise every enabled transition. A successor
// already reached, the current frontier included, is expanded fully (no
// transition is postponed for ever around a cycle). The work is done for
// whole sets of states at once: every transition receives the subset of
// the frontier from which it is fired. The tables describe the blocks; the
// search decides by the groups (po.cpp says why that is safe).
#pragma once

#include "base/tree.h"
#include "symbolic/tbdmm.h"

#include <string>
#include <vector>

struct ggbdata;

// The tables (NULL until invPOinit; POdependent and POenable are released
// by TBDpo). POcount is their size N.
extern int POcount;
extern char *atomicTrs;
extern char *POvisibleTrs;
extern char **POdependent;
extern char **POenable;

// Builds the four tables from the TRANS list and the SPEC part of the
// model's integer program as loaded (names without V/O prefixes).
void invPOinit(ggbdata *model);

// Table helpers, on the transitions ":"(guard, body) of a list as loaded.
// 1 when the name is a program counter: "pc" or ending in ".pc".
int strIsPC(const char *name);
// The last program-counter equation "name=value" met walking t from the
// root (an "=" ends its branch), "" when there is none.
std::string getPCWrite(const tree *t);
// The last program-counter name met in the leaves of guard then body, ""
// when there is none.
std::string getPC(const tree *transition);
// 1 when the guard contains an "=" of exactly "krmtoken" and "0".
int POatomic(const tree *guard);
// The left operands of the "=" nodes of a body reached without entering an
// equation, without repetitions, leaving out "krmtoken", numbers and
// program counters.
std::vector<std::string> writevarPO(const tree *body);
// The leaf labels of a tree, without repetitions, leaving out "krmtoken",
// numbers and program counters.
std::vector<std::string> dependentvar(const tree *t);
// The atomic flags of the transitions (N chars).
std::vector<char> getAtomicTrs(const std::vector<tree *> &trans);
// The block of transition i (N chars): empty unless i is atomic; else i
// and, repeatedly, every non-atomic transition whose guard's equation
// equals the body's equation of a member.
std::vector<char> getRelatedTrs(const std::vector<tree *> &trans, const std::vector<char> &atomic, int i);
int dependent(const std::vector<tree *> &trans, const std::vector<char> &atomic,
              const std::vector<std::vector<char>> &blocks, int i, int j);
int enable(const std::vector<tree *> &trans, const std::vector<char> &atomic,
           const std::vector<std::vector<char>> &blocks, int i, int j);

// One record per transition of ggt: fired (flag 1) from the states of set.
struct trspo {
    int flag;
    tbd set;
};

// Every transition enabled somewhere in X, fired from where it is enabled.
std::vector<trspo> enableset(tbd X);
// The ample map of X (of ggt's transitions).
std::vector<trspo> ampleset(tbd X);
// The union over the fired transitions j of the image of X & guard(j) &
// set(j), calls stepped through as in the forward image, always with the
// relational product.
tbd TBDpost(tbd X, const std::vector<trspo> &map);
// The states of the program-counter equation of transition t's guard; the
// set of all states when it has none.
tbd getPCTBD(int t);
// The reduced image of X; R is every state reached so far, the frontier X
// included (successors in it are expanded fully).
tbd TBDfwpo(tbd X, tbd R);
// The two reduced searches TBDpo and TBDrsetckerrorpo are declared with
// the invariance check that calls them (dmc.h).
