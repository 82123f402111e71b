// Property checking: decides a temporal property of the symbolic program ggt
// by fixpoint computation over state sets, with fairness.
//
// dmc is the entry of run control: it looks at the shape of the property and
// sends the common shapes to searches that avoid the general fixpoints
// (invariance A G b to forward reachability, A F r and A G (l | A F r),
// A G A F r to a forward search for paths that avoid a goal, E F q to a
// backward search that stops as soon as every start state is covered); every
// other property goes through m2prop, the general fair-CTL evaluation that
// turns a formula into the set of states satisfying it.
//
// Properties are trees over Boolean variable numbers (the current state of
// that variable), "^", "_", "!", "&", "|", the path quantifiers "A", "E" and
// the temporal operators "X", "F", "G" (operand on the right) and "U", "R"
// (p U q: p left, q right). The engine decides CTL: every temporal operator
// stands directly under "A" or "E", and every "A" and "E" has one of them as
// its operand; negations may stand anywhere, they are taken on the sets.
//
// Fairness: when ggt has fairness sets, every E-operator ranges over fair
// paths (dmc_fair.h).
//
// Repeat test: the fixpoint loops stop when the set just computed is the very
// diagram computed earlier in the same loop (TBDmmmarkset with tag -1); every
// loop ends with no tags left.
#pragma once

#include "base/tree.h"
#include "symbolic/bp2t.h"
#include "symbolic/dmc_fair.h"
#include "symbolic/dmc_util.h"
#include "symbolic/tbdmm.h"

struct textmodule;

// 1 when the property holds in every initial state of ggt, else 0. A negative
// algorithm code sends every property to the general evaluation; otherwise
// the code is passed on to the invariance check. Writes "DMCstart 0" and the
// elapsed seconds to "logtbd.tmp"; with "-rep" the E F and A F searches
// announce themselves with "REP: ef" and "REP: af". The property tree is
// rewritten in place (negations, negation normal form) and belongs to the
// check afterwards; when its root is a "!" that node is released.
int dmc(tree *property, int alg);

// The set of states satisfying a state formula (registered as a root). An
// "A" node is negated in place for the evaluation and negated back, which
// leaves an equivalent subtree below it. A
// temporal operator outside a quantifier reaches the propositional
// translation and ends the run there ("variable not in the given list"); a
// quantifier over anything but X, F, G, U, R ends it with the fatal
// "property not in CTL".
tbd m2prop(tree *f);
// The set of states satisfying E g for the path formula g (the operand of an
// "E"), registered as a root.
tbd m2prope(tree *g);

// 1 when every state of S can reach Q, else 0 (backward layers from Q with an
// early stop once every state of S has been met).
int optDMCef(tbd S, tbd Q);
// 1 when no path from S stays inside B for ever, else 0 (forward search;
// one progress pair per step, numbered from 0).
int DMCpAF(tbd S, tbd B);
// DMCpAF started from the states reachable from I that lie in P.
int DMCmixagaf(tbd I, tbd P, tbd B);

// Shape tests; each returns a subtree of the property, or NULL.
// E F q: q.
tree *DMCisef(tree *property);
// Without fairness sets in p: A G b gives b; A F r gives r.
tree *DMCismixag(tbdprg *p, tree *property);
tree *DMCismixaf(tbdprg *p, tree *property);
// Without fairness sets in p: A G (l | A F r) and A G A F r give the operand
// of G.
tree *DMCismixagaf(tbdprg *p, tree *property);

// ---------------------------------------------------------------------------
// Reachability, invariance and deadlock checks (dmc_reach.cpp)
//
// The algorithm code is read as four decimal digits (digits above the
// thousands are ignored):
//   units, stop test:    0 stop when the new image repeats a set of this
//                        search; 1 when it is empty; k = 2..9 when it is empty
//                        and the step number is a multiple of k
//   tens, error test:    0 none (the reached set is compared with the bad set
//                        at the end); 1 fail as soon as a new image meets the
//                        bad set; 2 after every even step, as soon as the
//                        reached set meets it
//   hundreds, garbage:   0 never; 1 after every step; 2 after every even step
//   thousands, variant:  0 plain search TBDrsetckerror; 1 partial-order
//                        reduced search TBDpo (the other digits are not
//                        read); 2 reduced search with error tests
//                        TBDrsetckerrorpo; 3..9 the plain search
// Steps are numbered from 1.
//
// The invariance check and a failing deadlock check leave a counterexample
// store (cex.h) on ggt->cex.

// A G b without fairness: 1 when no state reachable from I lies in the bad
// set B (the states violating b), else 0. Hangs a new store holding I and B
// on ggt (none when it cannot be allocated) before it searches.
int DMCmixag(tbd I, tbd B, int alg);
// Forward search from I with the stop, error and collection tests of the
// code; every image is registered in list 1 of ggt's store (when there is
// one) and restricted by SYMred before it is imaged. Returns the reached set
// when the search ends, or TBDtau as soon as a bad state is met (an initial
// one included). Prints the progress pair 0, then one pair per step.
tbd TBDrsetckerror(tbd I, tbd B, int alg);
// The search loop TBDrsetckerror and the reduced TBDrsetckerrorpo share:
// image(S, R) is the new layer Y from the frontier S and the reached set R
// (R not yet holding S), frontier(Y) the next frontier made of Y.  The
// stop, error and collection tests and the store are those above.
tbd DMCinvariance(tbd I, tbd B, int alg, tbd (*image)(tbd S, tbd R), tbd (*frontier)(tbd Y));
// All states reachable from I, procedure calls included: forward images
// that stop at the first transition with a procedure call
// (DMCprocedurewait 1) until nothing new appears, then one image of the
// states found with every transition; repeated until no new state appears.
// No progress lines.
tbd TBDrset(tbd I);
// Deadlock-freeness (type 1: every reachable state has a successor that is
// reachable and fair) or totality (type 2: every state has a successor with
// a fair continuation): 1 holds, 0 fails. A failing deadlock check hangs a
// store holding the deadlocked states in both lists on ggt. Any other type
// is the fatal "dmcDFTT". Writes the "DMCstart 0" lines to "logtbd.tmp".
int dmcDFTT(int type);

// ---------------------------------------------------------------------------
// Procedure calls and procedure checks (dmc_proc.cpp)
//
// pc2tbd gives the states after a call: it writes "pc2tbd" to the main
// log, builds a new instance of the procedure for the caller's variables,
// and applies the procedure's assumption and guarantee (dmc3) or, for
// "-ag" and procedures without both, runs the procedure's own program from
// the calling states (dmc2). The mode of the instance is
// the first character of op0.name read as a signed value plus op0.ag. With
// "-ck" and a procedure name (first character 8) the first call met checks
// the procedure: "CHECK Procedure" in the main log, "INFO:       A/G=%i"
// (1 with inner calls summarised, -1 when they had to be run), the verdict,
// and the run ends with status 0.  A call from states outside the
// assumption prints "INFO:       ASSUMPTION violation" and ends the run
// undecided (status 0).

// Ends the run with its own exit status from inside a check; run control
// catches it (the procedure check, an assumption violation, a check that
// cannot be made).
struct DMCstop {
    int status;
};
[[noreturn]] void DMCend(int status);

// The model's modules, where the procedure bodies come from; set by run
// control before the check, which also installs pc2tbd and pc2tbdback as
// the images' procedure entries (TBDprocseam, tbdbw.h).
void pc2tbdinit(textmodule *modules);
// The states after a procedure call from the states S of program prog (call
// NULL: the call of the previous request), and the states from which the
// call can end in the set T (both over prog's variables).
tbd pc2tbd(tbdprg *prog, tree *call, tbd S);
tbd pc2tbdback(tbdprg *prog, tree *call, tbd T);
// The image of S under the guarantee G of the node ";"(A, G) (a Boolean
// procedure program's last level, over the caller's numbering), when every
// state of S satisfies A; otherwise TBDnone. The two are translated over ggt
// and remembered for a request without a call tree.
tbd dmc3(tbd S, tree *ag);
// The states over the caller's n Boolean variables in which the procedure
// program in ggt returns when started from S: every guard of ggt is
// conjoined with "not returned" (the last variable false), the reachable
// set from INIT & S is taken and its returned states kept, the procedure's
// own variables quantified away. Writes "DMCstart2 0" to "logtbd.tmp".
tbd dmc2(tbd S, int n);
// "&"(G, E): E the conjunction of Ox = Vx for every variable of the list V
// (arrays name[lo..hi] as their elements name_x_i) whose O-name G does not
// contain, after a "^".
tree *AGaddeq(tree *G, const tree *V);

// ---------------------------------------------------------------------------
// The partial-order reduced searches (TBDpo in po.cpp, see po.h;
// TBDrsetckerrorpo in dmc_reach.cpp over the reduced image TBDfwpo)

// Reduced search from I without error tests; the reached set. Prints the
// progress pairs; registers no layers; releases POdependent and POenable.
tbd TBDpo(tbd I, int alg);
// Reduced search from I with the stop, error and collection tests of the
// code, every image registered in list 1 of ggt's store (no restriction
// applied); the reached set, or TBDtau when a bad state was met.
tbd TBDrsetckerrorpo(tbd I, tbd B, int alg);
