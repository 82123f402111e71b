// Images and renamings: the relational product (conjunction with simultaneous
// quantification of one label parity), the label renamings that move sets
// between current-state and next-state labels, the forward and backward images
// of a state set over all transitions of the symbolic program `ggt`, and the
// two selections that pick one state and one transition for counterexample
// traces. The checks and the counterexample writer call these.
//
// State sets are over the odd labels 2k - 1 (current state of Boolean variable
// k); relations carry the next state on the even labels 2k (normal labelling)
// or, for the backward relations, the other way round (bp2t.h).
#pragma once

#include "base/tree.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdmm.h"

// Cache codes: the relational product keeps its four modes apart with one code
// each, TBDOPrpmode(q, b); the renamings share TBDOPrn, TBDrn with no first
// operand and TBDsprn with the id of its map (never 0).
constexpr int32_t TBDOPrpmode(int q, int b) { return TBDOPrp | (q ? 1 << 16 : 0) | (b ? 1 << 17 : 0); }
// The functional image's product over a renamed operand: this code plus the
// id of the renaming map. The relational image's product with its renaming.
constexpr int32_t TBDOPrpmap = 1 << 30;
constexpr int32_t TBDOPrprn = TBDOPrp | 1 << 18;

// 1 while the reachability search defers procedure calls: the forward image
// then stops at the first transition that calls a procedure. Set by the
// reachability search, 0 otherwise.
extern int DMCprocedurewait;

// Where an image takes a transition that calls a procedure: the procedure
// engine above this unit installs its two entries here before a check runs
// (pc2tbdinit), and the images reach it only through them. forward: the
// states after the call from the states S of program prog (call NULL: the
// call of the previous request); backward: the states from which the call
// can end in the set T (both over prog's variables). A call met while no
// engine is installed is the fatal "pc2tbd".
struct procseam {
    tbd (*forward)(tbdprg *prog, tree *call, tbd S);
    tbd (*backward)(tbdprg *prog, tree *call, tbd T);
};
extern procseam TBDprocseam;
// The states after the call `call` from S (both over ggt), asked of the
// installed engine: the one way the images and the reduced image of the
// partial-order search take a procedure call forwards.
tbd TBDprocforward(tree *call, tbd S);

// The relational product Q(x & y): Q eliminates every label of parity b (1 odd,
// 0 even), existentially for q = 1 and universally for q = 0. Memoised per mode.
tbd TBDrp(tbd x, tbd y, int q, int b);
// TBDrn(TBDrp(x, y, 1, 1)), the very same node, computed in one pass: the
// states with a successor in x (x over the odd labels, y a relation whose
// odd labels are the other end) as a state set.
tbd TBDrprn(tbd x, tbd y);
// Every label lowered by one (l - 1 for l > 0, l + 1 for l < 0): next-state
// labels 2k become current-state labels 2k - 1. For diagrams over even labels.
tbd TBDrn(tbd x);
// Every label whose absolute value p has map[p] = 0 raised by one (sign kept):
// the current bits of the variables a transition changes move to their next
// labels. For state sets. The map is identified by its address: it must stay
// allocated and unchanged for the rest of the run.
tbd TBDsprn(tbd x, const unsigned char *map);

// The image of S under the transition at position i of ggt (F for a false
// guard); a procedure call is imaged through TBDprocseam.forward.
tbd TBDfwtrs(int i, tbd S);
// The forward image of S over all transitions of ggt (the successors of S).
tbd TBDfw(tbd S);
// The backward image of S over all transitions of ggt (the states with a
// successor in S). Prints the progress pair "check: %3i  " / "----------  "
// numbered by a run-wide count from 1.
tbd TBDbw(tbd S);
// The states with a successor in S under the transition at position i of
// ggt (F for a false guard), as TBDbwimage takes that transition.
tbd TBDbwtrs(int i, tbd S);
// Counts one backward image and prints its progress pair, as TBDbw does, for
// a check that decides what the image would tell without computing it.
void TBDbwcount();
// The same image without progress lines. A transition with a procedure call
// contributes its guard's states from which the call (TBDprocseam.backward)
// ends in a state whose body step leads into S.
tbd TBDbwimage(tbd S);
// One state (a cube) of the image of S that lies in T, and in *out the 0-based
// position of the transition that produced it (false guards counted). None:
// the fatal "TBDfwSelectOne".
tbd TBDfwSelectOne(tbd S, tbd T, int *out);
// One state (a cube) of S that has a successor in T, and in *out the position
// of the transition. None: the fatal "TBDbwSelectOne".
tbd TBDbwSelectOne(tbd T, tbd S, int *out);
