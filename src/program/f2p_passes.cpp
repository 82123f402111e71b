// The loader's pipeline: one table of every pass that turns a model file
// into the finished integer program, in the order they run.  The loading
// stage (f2p0) reads the text, splits it into modules and merges them into
// one program with its process table; the rewriting stage (f2p1) brings
// the program tree to the form the numbering and the encoding read.  Both
// entry points run their stage of the table; run control reads from it the
// "-d" level at which a run stops and dumps the model once a stage is done.
#include "base/context.h"
#include "program/f2p.h"
#include "program/f2p1.h"

#include "text/prep.h"
#include "base/util.h"
#include "formula/tlf.h"
#include "program/clk.h"

#include <cstdio>
#include <cstdlib>
#include <string>


// Set by the pass "overflow check" in an overflow-check run; the procedure
// programs (f2p_proc.cpp) read it.
int PROCintcheck = 0;

// Zero-filled records; they live until the process ends.
template <typename T>
static T *zrecord()
{
    T *p = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (!p)
        fatal("memory");
    return p;
}

// The TRANS list of a program tree, or NULL when the tree has no such level.
static tree *translist(tree *program)
{
    if (!program || !program->right || !program->right->right)
        return nullptr;
    return program->right->right->left;
}

/* ---------------------------------------------------------------------
   Loading (f2p0)
   --------------------------------------------------------------------- */

// The model and its preprocessed text.
static void passtext(loadstate &s)
{
    s.model = zrecord<ggbdata>();
    s.text = PREPfile2txt(s.path, &s.sections);
}

// Integer width: int becomes iNN in the text (0: no int, or this run is
// itself a probe run).
static void passintwidth(loadstate &s)
{
    std::printf("INFO:       int=i%i\n", intprobe(s.text, s.path, s.argv, s.argc, s.selector));
}

// Modules; a procedure that can call itself would never be done.
static void passmodules(loadstate &s)
{
    s.modules = PROGtxt2modules(s.text, &s.sections);
    PROCrecursion(s.modules);
}

// For-guards below each module's VAR list.
static void passforguards(loadstate &s)
{
    for (textmodule *m = s.modules; m; m = m->next)
        PROGreplacefor(m->PROG->right);
}

// Every transition is guard ":" action, for-guards expanded, before any
// pass reads one.
static void passtransitions(loadstate &s) { PROGchecktrans(s.modules); }

// Check modes: the procedure check reports in the first character of the
// name whether the procedure exists (PROCMISSING, PROCFOUND).
static void passcheckmodes(loadstate &s)
{
    if (s.selector == -2) {
        int found = AGcheckmodule(s.modules, s.name ? s.name : "");
        if (s.name)
            s.name[0] = found ? PROCFOUND : PROCMISSING;
    } else if (s.selector == -1) {
        arraycheckmodule(s.modules);
    }
}

// One program tree, one proc per process.  PROG is set now so that the
// processes appended by later passes join its TRANS list.
static void passmerge(loadstate &s)
{
    s.model->modules = s.modules;
    s.model->prg = zrecord<prg>();
    s.program = PROGmerge(s.modules, s.model->prg);
    s.model->prg->PROG = s.program;
}

// Nested guards, rewritten in place on the TRANS elements (the same nodes
// the process table holds).
static void passnestedguards(loadstate &s)
{
    tree **trans = PROGsection(s.program, 2);
    for (tree *e = *trans; e; e = islist(e) ? e->right : nullptr)
        PROGreplacecolon(islist(e) ? e->left : e, s.modules);
}

// INIT as one conjunction.
static void passinit(loadstate &s) { treedopostvoid(*PROGsection(s.program, 1), PROGreplacesemiand); }

// Channels become slots and counters.
static void passchannels(loadstate &s) { s.program->left = PROGreplacechan(s.program->right, s.program->left); }

// Overflow check (a probe run): the error flag, the overflow transitions as
// one more process, and the transitions to the text-layer log.  A constant
// the width cannot hold leaves the run undecided: no model.
static void passoverflow(loadstate &s)
{
    if (s.selector != -3)
        return;
    PROCintcheck = 1;
    addvar2prog(s.program, "err_x_");
    tree *overflow = intcheckvlist(s.modules, s.program, nullptr, &s.undecided);
    if (s.undecided)
        return;
    if (overflow)
        addtrs2ggb(s.model, overflow);
    if (std::FILE *f = std::fopen("logtmp.tmp", "a")) {
        std::fprintf(f, "f2p trs\n");
        treewrite(*PROGsection(s.program, 2), f);
        std::fprintf(f, "\n");
        std::fclose(f);
    }
}

// The clock process (types are normalised in any case), then every
// declaration is checked.
static void passclocks(loadstate &s)
{
    if (tree *clock = clkcheckvlist(s.program))
        addtrs2ggb(s.model, clock);
    long long variables = typecheckvlist(s.program);
    long long transitions = listlength(*PROGsection(s.program, 2));
    if (variables * transitions > PROGFRAMEMAX)
        fatalname("model size",
                  ("more than " + std::to_string(PROGFRAMEMAX) + " transitions times variables").c_str(),
                  std::to_string(transitions) + " transitions, " + std::to_string(variables) + " variables");
}

// An overflow-check run asks whether an overflow can be reached at all:
// under the model's fairness constraints A G (err_x_ = 0) would speak of
// the fair paths alone, and a model whose overflow lies off them, or that
// has no fair path, would take a width that blocks its steps.  So the run
// drops what is left of FAIRNESS once the clock time conditions, which
// restrict the steps themselves, have left it.
static void passoverflowfairness(loadstate &s)
{
    if (s.selector != -3)
        return;
    if (tree **fairness = PROGsection(s.program, 3)) {
        treefree(*fairness);
        *fairness = nullptr;
    }
}

// The record's fields; the variable list before p_id_ is added.  The text
// itself is released with the run's state.
static void passrecord(loadstate &s)
{
    s.model->FILE = s.path;
    s.model->STRING = nullptr;
    s.model->prg->VLIST = treecopy(*PROGsection(s.program, 0));
}

// Table entries repaired, procedure calls split off.
static void passcalls(loadstate &s) { ggbtssplitt(s.model->prg, s.modules); }

// The process identifier of "running" fairness.
static void passrunning(loadstate &s) { fnessaddprog(s.model->prg); }

/* ---------------------------------------------------------------------
   Rewriting (f2p1)
   --------------------------------------------------------------------- */

static void passdeclared(loadstate &s) { PROGcheckdeclared(s.program); }
static void passmarrays(loadstate &s) { PROGreplacemarray(s.program); }
static void passframes(loadstate &s) { PROGaddeq(translist(s.program), s.program->left); }
static void passcleanarrays(loadstate &s) { treedopostvoid(s.program->right, PROGcleanarray); }
static void passnext(loadstate &s) { PROGaddnext(translist(s.program)); }
static void passvc(loadstate &s) { PROGaddvc(s.program->right, s.program->left); }
static void passconstants(loadstate &s) { PROGreplaceconstants(s.program->right); }
static void passelements(loadstate &s) { s.program->left = PROGreplacearray(s.program->right, s.program->left); }
static void passminus1(loadstate &s) { PROGreplacem1(s.program->right, s.program->left); }
static void passstar(loadstate &s) { PROGreplacestarORcond(translist(s.program), s.program->left, 0); }
static void passnnf(loadstate &s) { s.program->right = TLFnnf(s.program->right); }
static void passsimplify(loadstate &s) { s.program->right = treedopost(s.program->right, TLFnnfsimp); }

/* ---------------------------------------------------------------------
   The table
   --------------------------------------------------------------------- */

const PROGpass PROGpasses[] = {
    {PROGLOAD, "text", passtext, 0},
    {PROGLOAD, "int width", passintwidth, 0},
    {PROGLOAD, "modules", passmodules, 0},
    {PROGLOAD, "for-guards", passforguards, 0},
    {PROGLOAD, "transitions", passtransitions, 0},
    {PROGLOAD, "check modes", passcheckmodes, 0},
    {PROGLOAD, "merge", passmerge, 0},
    {PROGLOAD, "nested guards", passnestedguards, 0},
    {PROGLOAD, "init", passinit, 0},
    {PROGLOAD, "channels", passchannels, 0},
    {PROGLOAD, "overflow check", passoverflow, 0},
    {PROGLOAD, "clocks and types", passclocks, 0},
    {PROGLOAD, "overflow fairness", passoverflowfairness, 0},
    {PROGLOAD, "record", passrecord, 0},
    {PROGLOAD, "procedure calls", passcalls, 0},
    {PROGLOAD, "running", passrunning, 4},
    {PROGREWRITE, "declared names", passdeclared, 0},
    {PROGREWRITE, "array dimensions", passmarrays, 0},
    {PROGREWRITE, "frames", passframes, 0},
    {PROGREWRITE, "array cleanup", passcleanarrays, 0},
    {PROGREWRITE, "next state", passnext, 0},
    {PROGREWRITE, "V/C marking", passvc, 0},
    {PROGREWRITE, "constants", passconstants, 0},
    {PROGREWRITE, "array elements", passelements, 0},
    {PROGREWRITE, "V/C marking again", passvc, 0},
    {PROGREWRITE, "constants again", passconstants, 0},
    {PROGREWRITE, "-1", passminus1, 0},
    {PROGREWRITE, "star and relations", passstar, 0},
    {PROGREWRITE, "negation normal form", passnnf, 0},
    {PROGREWRITE, "simplification", passsimplify, 3},
};
const int PROGpasscount = sizeof PROGpasses / sizeof PROGpasses[0];

void PROGrunpasses(PROGstage stage, loadstate &s)
{
    for (const PROGpass &p : PROGpasses) {
        if (p.stage != stage)
            continue;
        p.run(s);
        if (s.undecided)
            return;
    }
}

int PROGstoplevel(PROGstage stage)
{
    int level = 0;
    for (const PROGpass &p : PROGpasses)
        if (p.stage == stage && p.stop)
            level = p.stop;
    return level;
}

ggbdata *f2p0(char *path, int selector, char *name, char **argv, int argc)
{
    loadstate s;
    s.path = path;
    s.selector = selector;
    s.name = name;
    s.argv = argv;
    s.argc = argc;
    PROGrunpasses(PROGLOAD, s);
    return s.undecided ? nullptr : s.model;
}

void f2p1(tree *program)
{
    if (!program)
        return;
    loadstate s;
    s.program = program;
    PROGrunpasses(PROGREWRITE, s);
}
