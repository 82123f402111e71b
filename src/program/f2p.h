// Loading a model: the program records and the model loader.
//
// Records: the loaded model (`ggbdata`), its text modules (`textmodule`), a
// program at integer or Boolean level (`prg`) and the transitions of one
// process (`proc`).  The loader `f2p0` builds them from a model file; the
// rewriting passes rewrite the trees they hold; the Boolean encoding makes
// the Boolean `prg`; the driver keeps the model in the global `ggb` and the
// symbolic engine reads it.  Nothing of them is released before the process
// ends.  The records and the arrays they hold are allocated with calloc
// (`procs` grows with realloc), so hand-made records of the same kind mix
// with them.
//
// Program tree: "#"(VAR, "#"(INIT, "#"(TRANS, "#"(FAIRNESS, SPEC)))).
//
// The one invariant every later pass relies on: at the integer level
// trans[i] of a process is the very node that stands as an element of the
// TRANS list.  Passes rewrite transition nodes in place and never replace
// one, so a rewrite is seen through both the list and the process table.
// Joining lists (listmerge) turns the last element node of the first list
// into a ";" node; ggbtssplitt repairs the table entries that saw it.
//
// Code: f2p.cpp (records, process table, the loader and the module split),
// f2p_merge.cpp (for-guards, instances, process merging, fairness).  Discrete
// clocks and types are in clk.h.
#pragma once

#include "driver/tree.h"

#include <string>

// The transitions of one process.
struct proc {
    int ntrans;    // number of transitions
    tree **trans;  // ntrans + 1 slots: the transitions ":"(guard, body) in list order, then NULL
    tree **calls;  // ntrans + 1 slots, zero-filled: the PROCEDURE call split off transition i, or NULL
};

// A program at integer or Boolean level (zero-filled when made).
struct prg {
    tree *VLIST;     // copy of the declared variable list
    tree *PROG;      // the program tree; at the Boolean level TRANS is empty
    int BOOLN;       // number of Boolean state variables
    int PRCNT;       // number of processes
    proc **procs;    // PRCNT process records, then NULL
    tree *DLTRANS;   // deadlock transition
    int PURETRANS;   // 1 when every transition body holds next-state assignments only
    tree *VARC;      // range constraints of all variables
    tree *DEAD;      // deadlock condition, the guard of DLTRANS
};

// One module section of the model text.
struct textmodule {
    char TYPE;         // 'V' main module, 'M' MODULE, 'P' PROCEDURE
    tree *PAR;         // header ":"(name, formals), formals a "|"-tree or the number 1; NULL for the main module
    tree *PROG;        // body "#"(VAR, "#"(INIT, "#"(S3, S4)))
    textmodule *next;  // next module in file order, or NULL
};

// The loaded model (one per run, zero-filled when made).
struct ggbdata {
    char *FILE;               // the model path given to the loader (the same text, not a copy)
    char *STRING;             // the model text; NULL once loading is done
    textmodule *modules;      // the text modules in file order, the main module first
    struct prg *prg;          // the integer-level program
    struct prg *bprg;         // the Boolean-level program, NULL until the encoding has run
};

/* ---------------------------------------------------------------------
   Records and the process table (f2p.cpp)
   --------------------------------------------------------------------- */

// Sets a node's label to a generated name, formatted as by printf.  Every
// name that loading and the rewriting passes make ("%s.%s", "%s_x_%i",
// "0..%i", ...) goes through here: past 63 characters the run ends with the
// fatal "label length" error, never with a cut name.
void PROGsetlabel(tree *node, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A new leaf labelled with a generated name (checked as by PROGsetlabel).
tree *PROGleaf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The slot of section k of a program tree or module body "#"(VAR, "#"(INIT,
// "#"(S3, "#"(S4a, S4b)))): 0 VAR, 1 INIT, 2 TRANS (S3), 3 FAIRNESS, 4 SPEC;
// NULL when the tree lacks the "#" levels that lead to it.
tree **PROGsection(tree *program, int k);
// A proc for n transitions: ntrans = n, trans and calls zero-filled with
// n + 1 slots each.
proc *prscr(int n);
// Appends one process made of the transition list (its elements, the same
// nodes) to the model's integer program: PRCNT grows by one, procs gets a
// new NULL-ended slot, and the list is joined to the end of the TRANS
// section of model->prg->PROG (which must be set).
void addtrs2ggb(ggbdata *model, tree *translist);
// After the processes are complete: every trans entry that a list join
// turned into a ";" node is set to that node's left child (the element), and
// a PROCEDURE call is split off every transition body: a body "&"(call,
// rest) whose call's name is a PROCEDURE of `modules` keeps rest and puts
// the call in calls[i]; a body that is a call as a whole becomes "^".
void ggbtssplitt(prg *program, textmodule *modules);
// The PROCEDURE module (TYPE 'P') whose header name is `name`, or NULL.
textmodule *isnodeprocedure(const char *name, textmodule *modules);

/* ---------------------------------------------------------------------
   The loader (f2p.cpp)
   --------------------------------------------------------------------- */

// Loads the model file at `path` (which the result keeps as its FILE): the
// preprocessed text (PREPfile2txt, so this runs once per process), the
// module split, for-guards, process merging, nested guards, the INIT list
// as a conjunction, the clock process, the procedure-call split and the
// process identifier of "running" fairness.  Prints "INFO:       int=i%i".
// `selector` is op0.prop; `name` is op0.name (16 bytes); argv and argc are
// the command line.  Returns the new model; every fatal error ends the run.
ggbdata *f2p0(char *path, int selector, char *name, char **argv, int argc);
// Splits the preprocessed text into its modules: the main module (the text
// begins with "KRM" or "MAIN", else the fatal "KRM must be specified at the
// beginning of the input file." error), then a MODULE section at every
// upper-case "M" and a PROCEDURE section at every "PROCEDURE".
textmodule *PROGtxt2modules(const std::string &text);
// Fills the main module from its text (after the keyword).  flag 0: MODULE
// sections follow and the third section is a process list, whose items
// p:m(a,b); and p:m(); are rewritten to p:m:a|b; and p:m:1; before the parse.
void PROGgetmain(std::string text, textmodule *record, int flag);
// Fills a MODULE (keylen 6) or PROCEDURE (keylen 9) from the text after its
// keyword: the header up to the first ")" becomes PAR, the rest the body.
// A header without ")" or without a name is the fatal "module header" error.
void PROGgetmodule(std::string text, textmodule *record, int keylen);

/* ---------------------------------------------------------------------
   Instances, process merging and fairness (f2p_merge.cpp)
   --------------------------------------------------------------------- */

// Expands, in place and pre-order, every for-guard "forVin[lo..hi]" : body
// (or ":"(NULL, that guard)) into "^" & B(lo) & ... & B(hi), joined from the
// left, B(v) a copy of the body with V replaced by v in every label.
void PROGreplacefor(tree *t);
// Merges the modules into one program tree and fills PRCNT and procs of
// `program` (one process per instance of the main process list, or the
// main module's transitions alone when no MODULE follows it).  The main
// module's fairness and property part is normalised in place.  More than
// 1000 processes is the fatal "process count" error; an instance of a
// missing module is the fatal "module" error.
tree *PROGmerge(textmodule *modules, prg *program);
// A copy of the body of the module an instance ":"(p, ":"(m, actuals))
// names, its locals renamed p.x (arrays p.a[...]) and its formals replaced
// by the actuals, index texts included.  Fatal "module" when no module of
// `modules` is named m.
tree *treecopyreplace(const tree *instance, textmodule *modules);
// Every label equal to `name` becomes `text`; for "pid", also every "pid"
// from a label's second character on that no letter, digit or "_" follows
// is overwritten by the three characters of `text`.
void replacepid1(tree *t, const char *text, const char *name);
// The raw fairness and property part S4 of a module body as "#"(FAIRNESS,
// SPEC) (the FAIRNESS marker released).
tree *specmergeg1(tree *raw);
// Joins a normalised part with the raw part of process k: the lists of both
// sides joined, "running" in the new fairness made (p_id_ = k).
tree *specmerge(tree *normalised, tree *raw, int k);
// Every node labelled "running" becomes "="(p_id_, k), or "="(1, 1) for a
// negative k.
void reprunning2(tree *t, int k);
// Flattens nested guards in place: g1 : (g2 : b) becomes (g1 & g2) : b to
// any depth; the transition node keeps its identity.  A right operand that
// calls a PROCEDURE of `modules` is a body, not a nested guard.
void PROGreplacecolon(tree *transition, textmodule *modules = nullptr);
// A ";" label becomes "&" (a callback for treedopostvoid).
void PROGreplacesemiand(tree *node);
// "running" fairness: main-module "running" becomes true; when the FAIRNESS
// list names p_id_, the variable p_id_ : 0..PRCNT-1 is declared, INIT gets
// p_id_ = 0 and every transition of process i gets the conjunct p_id_ = i
// in front of its body.  A program tree without its fourth "#" level is
// the fatal "checkfness" error.
void fnessaddprog(prg *program);
// The first two steps alone: the "checkfness" test and main-module
// "running" made true.
void fnesscheck(tree *program);
// VAR with the declaration p_id_ : 0..count-1 joined to its end.
tree *fnessaddvlist(tree *var, int count);
// In place: INIT becomes (p_id_ = 0) & INIT (the root node stays the
// same record and becomes the "&").
void fnessaddilist(tree *init);
// In place: the transition's body becomes (p_id_ = k) & body.
void fnessaddt(tree *transition, int k);
