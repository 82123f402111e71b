// Procedure calls and procedure checks.
//
// Whenever an image meets a transition that calls a PROCEDURE (the forward
// image, the one-state selections of the counterexample, the reduced image
// of the partial-order search), it asks pc2tbd for the states after the call
// from the states before it.  pc2tbd builds a new instance of the procedure
// (f2p_proc.cpp) and either applies its assumption and guarantee as a
// summary (dmc3) or runs the procedure's own program from the calling states
// until it returns (dmc2), with ggt switched to that program meanwhile.
// With "-ck" and a procedure name the first call met checks the procedure
// against its own guarantee instead and ends the run.
//
// Static state: the last procedure symbolic program run, or the last summary
// applied, for the requests that come without a call tree (they repeat the
// previous call).
#include "symbolic/dmc.h"

#include "base/context.h"
#include "base/report.h"
#include "base/util.h"
#include "program/f2p.h"
#include "encoding/p2bp.h"
#include "symbolic/bp2t.h"
#include "symbolic/tbdbw.h"
#include "symbolic/tbdop.h"
#include "formula/label.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

static constexpr tbd T = TBDtau;

static textmodule *modules;  // the model's modules, for the procedure bodies

// The last call, for the requests without a call tree: kind 1 a procedure
// program was run (prog), 2 a summary was applied (A and G, protected), 0
// none yet.  Calls inside a procedure change it while the procedure runs;
// the outer call sets it again afterwards.
struct callslot {
    int kind;
    tbdprg *prog;
    tbd A, G;
};
static callslot slot = {0, nullptr, TBDnone, TBDnone};

static void setslot(const callslot &s)
{
    if (s.kind == 2) {
        TBDkp(s.A);
        TBDkp(s.G);
    }
    if (slot.kind == 2) {
        TBDdr(slot.A);
        TBDdr(slot.G);
    }
    slot = s;
}

void pc2tbdinit(textmodule *m)
{
    modules = m;
    TBDprocseam = {pc2tbd, pc2tbdback};
}

void DMCend(int status) { throw DMCstop{status}; }

// A call from states outside the procedure's assumption: the run ends
// undecided.  An overflow-check run ends with the status that tells the
// integer-width probe so.
[[noreturn]] static void violation()
{
    std::printf("INFO:       ASSUMPTION violation\n");
    reportresult(0, -2);
    DMCend(PROCintcheck ? INTPROBEASSUMPTION : 0);
}

/* ---------------------------------------------------------------------
   Summaries
   --------------------------------------------------------------------- */

// The ";"(A, G) level of a procedure program tree, or NULL when its last
// level is empty (the normal form).
static tree *aglevel(const prg *p)
{
    tree *l = p->PROG && p->PROG->right && p->PROG->right->right ? p->PROG->right->right->right : nullptr;
    return islabel(l, ";") && l->right ? l : nullptr;
}

// The image of S under the guarantee relation G (odd labels before the call,
// even labels after it), or TBDnone when S leaves the assumption A.
static tbd summaryimage(tbd S, tbd A, tbd G)
{
    if (!TBDmp(TBDcn(S, TBDng(A))))
        return TBDnone;
    return TBDrn(TBDrp(S, G, 1, 1));
}

tbd dmc3(tbd S, tree *ag)
{
    tbd A = TPfml(ggt, ag->left);
    tbd G = TPfml(ggt, ag->right);
    setslot({2, nullptr, A, G});
    return summaryimage(S, A, G);
}

tree *AGaddeq(tree *G, const tree *V)
{
    tree *E = treeconst(1);
    auto frame = [&](const std::string &name) {
        tree *o = PROGleaf("O%s", name.c_str());
        if (treesearch(o->label, 0, G)) {
            treefree(o);
            return;
        }
        E = treecompose("&", E, treecompose("=", o, PROGleaf("V%s", name.c_str())));
    };
    for (const tree *e = V; e;) {
        const tree *d = islabel(e, ";") ? e->left : e;
        e = islabel(e, ";") ? e->right : nullptr;
        if (!islabel(d, ":") || !d->left)
            continue;
        const char *label = d->left->label;
        if (const char *br = std::strchr(label, '[')) {
            std::string name(label, static_cast<size_t>(br - label));
            tree range = {};
            std::snprintf(range.label, sizeof range.label, "%s", br);
            for (int i = ran(&range, 0), hi = ran(&range, 1); i <= hi; i++)
                frame(name + "_x_" + std::to_string(i));
        } else {
            frame(label);
        }
    }
    return treecompose("&", G, E);
}

/* ---------------------------------------------------------------------
   Running a procedure
   --------------------------------------------------------------------- */

// No transition of the procedure program p fires once it has returned:
// every guard (and the relations that include it, in both labellings) gets
// the conjunct "return flag false".  The guard gates every forward image,
// so the functional relation needs no change (conjoined there, the flag
// would read as its value after the step).  Done once per program.
static void stopatreturn(tbdprg *p)
{
    static std::unordered_set<tbdprg *> done;
    if (!done.insert(p).second)
        return;
    const int32_t r = 2 * p->nvars - 1;
    for (int i = 0; i < p->ntrs; i++) {
        tbdtrs &t = p->trs[i];
        for (auto [d, l] : {std::pair{&t.guard, r}, {&t.grel, r}, {&t.brel, r + 1}}) {
            if (*d == TBDnone)
                continue;
            tbd x = TBDcn(*d, TBDap(-l));
            TBDdr(*d);
            TBDkp(x);
            *d = x;
        }
    }
}

// X with the current-state labels of the variables n + 1 .. last removed.
static tbd dropown(tbd X, int n, int last)
{
    for (int32_t l = 2 * n + 1; l <= 2 * last - 1; l += 2)
        X = TBDxb(l, X);
    return X;
}

tbd dmc2(tbd S, int n)
{
    DMClogstart("DMCstart2 0");
    const int N = ggt->nvars;
    const int32_t r = 2 * N - 1;  // the return flag, current state
    stopatreturn(ggt);
    tbd init = ggt->init != TBDnone ? ggt->init : T;
    tbd R = TBDrset(TBDcn(TBDcn(init, TBDap(-r)), S));
    // The states that have returned, the flag and the procedure's own
    // variables removed.
    return dropown(TBDrestrict(R, r), n, N - 1);
}

// The states over the caller's n variables from which the procedure
// program in ggt can return in a state of T: backward from the returned
// states in T to the states it starts in.
static tbd dmc2back(tbd Tset, int n)
{
    const int N = ggt->nvars;
    const int32_t r = 2 * N - 1;
    stopatreturn(ggt);
    tbd B = TBDcn(TBDap(r), Tset);
    for (;;) {
        tbd more = TBDcn(TBDbwimage(B), TBDng(B));
        if (TBDmp(more))
            break;
        B = TBDds(B, more);
    }
    tbd init = ggt->init != TBDnone ? ggt->init : T;
    return dropown(TBDcn(TBDcn(B, init), TBDap(-r)), n, N);
}

// A renaming map under which every label of n variables moves to its
// next-state label (TBDsprn); one per size, kept for the run.
static const unsigned char *allchanged(int n)
{
    static std::unordered_map<int, std::vector<unsigned char>> maps;
    std::vector<unsigned char> &m = maps[n];
    if (m.empty())
        m.assign(static_cast<size_t>(2 * n + 2), 0);
    return m.data();
}

// Runs the procedure symbolic program p from S for the caller with n
// Boolean variables.
static tbd runprocedure(tbdprg *p, tbd S, int n)
{
    tbdprg *caller = ggt;
    ggt = p;
    tbd R = dmc2(S, n);
    ggt = caller;
    return R;
}

/* ---------------------------------------------------------------------
   Calls
   --------------------------------------------------------------------- */

// The procedure check: the procedure's states after returning, run from S,
// against its guarantee; ends the run.
[[noreturn]] static void procedurecheck(tbdprg *prog, tree *call, tbd S, prg *p)
{
    tree *ag = aglevel(p);
    if (!ag) {
        // Nothing to check against.
        reportresult(0, -2);
        DMCend(0);
    }
    op0.name[0] = static_cast<char>(~op0.ag);
    int b;
    for (;;) {
        if (qeblog)
            std::fprintf(qeblog, "CHECK Procedure\n");
        tbd G = dmc3(S, ag);
        if (G == TBDnone)
            violation();
        TBDkp(G);
        tbd C = pc2tbd(prog, call, S);
        TBDdr(G);
        b = TBDmp(TBDcn(C, TBDng(G)));
        if (b || op0.ag == -1)
            break;
        // Once more with every call inside the procedure run as well.
        op0.ag = -1;
        op0.name[0] = 0;
    }
    std::printf("INFO:       A/G=%i\n", 2 * op0.ag + 1);
    reportresult(2 * b - 1, -2);
    DMCend(0);
}

// The Boolean program of a new instance of the called procedure for the
// caller prog, in the mode of the options: its caller's variables in the
// caller's order, a guarantee as a relation with the caller's other
// variables unchanged.
static prg *instance(tbdprg *prog, tree *call)
{
    const tree *finalvar = prog->program && prog->program->PROG ? prog->program->PROG->left : nullptr;
    tree *V = finalvar ? PROCcallervars(prog->vlist, finalvar) : treecopy(prog->vlist);
    int mode = static_cast<signed char>(op0.name[0]) + op0.ag;
    bool undecided = false;
    tree *P = procedurecreate(call, modules, V, mode, &undecided);
    if (undecided) {
        // An overflow-check run whose width cannot hold a constant.
        reportresult(0, -2);
        DMCend(0);
    }
    prg *p = prog2prg(P, modules, finalvar);
    if (tree *ag = aglevel(p)) {
        AGrewritevo(ag->right);
        ag->right = AGaddeq(ag->right, finalvar ? finalvar : V);
    }
    treefree(V);
    return p2bp(p);
}

tbd pc2tbd(tbdprg *prog, tree *call, tbd S)
{
    if (call == nullptr) {
        // The previous call again.
        if (slot.kind == 2) {
            tbd R = summaryimage(S, slot.A, slot.G);
            if (R == TBDnone)
                violation();
            return R;
        }
        if (slot.kind == 0)
            fatal("pc2tbd");
        callslot again = slot;
        tbd R = runprocedure(again.prog, S, prog->nvars);
        setslot(again);
        return R;
    }
    if (qeblog)
        std::fprintf(qeblog, "pc2tbd\n");
    prg *p = instance(prog, call);

    if (op0.name[0] == static_cast<char>(255))
        op0.name[0] = 0;
    else if (op0.name[0] == PROCFOUND)
        procedurecheck(prog, call, S, p);

    if (tree *ag = aglevel(p)) {
        tbd R = dmc3(S, ag);
        if (R == TBDnone)
            violation();
        return R;
    }
    tbdprg *pp = prg2t(p);
    tbd R = runprocedure(pp, S, prog->nvars);
    setslot({1, pp, TBDnone, TBDnone});
    return R;
}

tbd pc2tbdback(tbdprg *prog, tree *call, tbd Tset)
{
    // Calls from states outside an assumption, and the procedure check, are
    // met on the forward path: the states reachable in the checked program
    // are found once, forwards, before its first backward step over a
    // call.  The backward images may then treat calls from unreachable
    // states freely: a state outside the assumption gets no successor.
    static bool reached = false;
    if (!reached) {
        reached = true;
        TBDrset(prog->init != TBDnone ? prog->init : T);
    }
    prg *p = instance(prog, call);
    if (tree *ag = aglevel(p)) {
        tbd A = TPfml(ggt, ag->left);
        tbd G = TPfml(ggt, ag->right);
        // The states before the call with a successor in T: T moves to the
        // even labels (after the call) and those are eliminated.
        tbd after = TBDsprn(Tset, allchanged(prog->nvars));
        return TBDcn(A, TBDrp(after, G, 1, 0));
    }
    tbdprg *pp = prg2t(p);
    tbdprg *caller = ggt;
    ggt = pp;
    tbd R = dmc2back(Tset, prog->nvars);
    ggt = caller;
    return R;
}
