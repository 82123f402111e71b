// Program records: the loaded model (`ggbdata`), its text modules
// (`textmodule`), a program at integer or Boolean level (`prg`) and the
// transitions of one process (`proc`).  The model loader builds them; the
// rewriting passes rewrite the trees they hold; the Boolean encoding makes
// the Boolean `prg`; the driver keeps the model in the global `ggb` and the
// symbolic engine reads it.  Nothing of them is released before the process
// ends.
//
// Program tree: "#"(VAR, "#"(INIT, "#"(TRANS, "#"(FAIRNESS, SPEC)))).
// At the integer level trans[i] of a process is the very node that stands in
// the TRANS list, so a rewrite in place is seen through both.
#pragma once

#include "driver/tree.h"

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
