// The program records: the loaded model (`ggbdata`), its text modules
// (`textmodule`), a program at integer or Boolean level (`prg`) and the
// transitions of one process (`proc`), with the process table that every
// layer above reads and the accessor of a program tree's sections.
//
// The loader (f2p.h) builds these records from a model file; the rewriting
// passes rewrite the trees they hold; the Boolean encoding makes the
// Boolean `prg`; the driver keeps the model in the global `ggb` and the
// engines read it.  Engines that only read a program include this header,
// not the loader's.  Nothing of them is released before the process ends.
// The records and the arrays they hold are allocated with calloc (`procs`
// grows with realloc), so hand-made records of the same kind mix with them.
//
// Program tree: "#"(VAR, "#"(INIT, "#"(TRANS, "#"(FAIRNESS, SPEC)))).
//
// The one invariant every later pass relies on: at the integer level
// trans[i] of a process is the very node that stands as an element of the
// TRANS list.  Passes rewrite transition nodes in place and never replace
// one, so a rewrite is seen through both the list and the process table.
// Joining lists (listmerge) turns the last element node of the first list
// into a ";" node; ggbtssplitt repairs the table entries that saw it.
#pragma once

#include "base/tree.h"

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
    tree *DEFS;      // Boolean level: the definitions of the atoms past 2 BOOLN (a ";" list,
                     // element k for atom 2 BOOLN + k), NULL when there are none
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

// Most variables and array elements a model may declare, channels' slots
// included: past it the loader stops before the arrays are expanded.
constexpr long long PROGARRAYMAX = 65536;
// Most transitions times variables: every transition names every variable
// once its frame is completed, so past it the frames alone would fill the
// memory.
constexpr long long PROGFRAMEMAX = 1LL << 21;

/* ---------------------------------------------------------------------
   Sections and the process table (program.cpp)
   --------------------------------------------------------------------- */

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
