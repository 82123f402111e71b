// Symbolic program: the Boolean program (made by the Boolean encoding) turned
// into decision diagrams. Owns the records `tbdprg` and `tbdtrs` and the
// global `ggt`, the symbolic program being checked: run control builds the
// main one once with prg2t and sets ggt; the procedure machinery builds one
// per procedure program and installs it in ggt while it runs. The images
// (tbdbw), the checks and the counterexample writer read it.
//
// Labels. The Boolean program names its atoms by decimal numbers: "k" is the
// current value of Boolean variable k (1 <= k <= n), "n+k" its next value. In
// the normal labelling current bit k has label 2k - 1 and next bit k label 2k;
// in the swapped labelling (the backward relations) next bit k has 2k - 1 and
// current bit k 2k. State sets are always over the odd labels of the normal
// labelling.
//
// Records and the diagrams they hold are made once and kept for the whole run
// (every diagram is protected in the store's keep list).
#pragma once

#include "base/tree.h"
#include "symbolic/tbdmm.h"

struct prg;
struct proc;
struct cexvec; // counterexample store of the checks

// One transition (guard ":" body). When the guard translates to F the other
// fields of that labelling stay empty (TBDnone, NULL).
struct tbdtrs {
    tree *proc;          // the PROCEDURE call taken from the process table (integer form), or NULL
    tbd guard;           // the guard, normal labelling
    tbd rel;             // the body: odd (current) and even (next) labels
    tbd grel;            // guard & rel
    tbd frel;            // functional relation, TBDnone without an equation table
    unsigned char *map;  // 2n + 1 bytes by label: 2k - 1 and 2k are 1 when variable k keeps its value
    tbd bguard;          // the guard, swapped labelling
    tbd brelpart;        // the body, swapped labelling
    tbd brel;            // bguard & brelpart
    tbd *eqs;            // equation table of brelpart (TBDgeq), NULL when the body is not functional
};

// The symbolic program.
struct tbdprg {
    char **curnames;   // n texts: "1" .. "n", the current atoms
    char **nextnames;  // n texts: "n+1" .. "2n", the next atoms
    int *labels;       // 2n + 1 labels, one per entry of names
    char **names;      // 2n + 1 slots, the first 2n used: all atom names sorted byte-wise
    int nvars;         // n, the number of Boolean state variables
    tbd init;          // the initial set, TBDnone without INIT
    tbd *fair;         // the fairness sets in list order then TBDnone; NULL without FAIRNESS
    int ntrs;          // number of transition records
    tbdtrs *trs;       // ntrs records, process by process, then one zeroed record
    tree *vlist;       // the Boolean program's VLIST (shared, not copied)
    prg *program;      // the Boolean program it was made from by prg2t, NULL from bp2t
    int functional;    // nonzero: forward images use frel and map
    cexvec *cex;       // counterexample store, NULL until a check makes one
    // The Boolean program's definitions (DEFS): the formula of atom 2n + k at
    // k - 1, and their diagrams once translated, per labelling (0 normal,
    // 1 swapped; TBDnone until the labelling first meets a definition atom).
    int ndefs;
    tree **defs;
    tbd *defsets[2];
    int swapped;       // the labelling the name table is in now
};

// The symbolic program being checked.
extern tbdprg *ggt;

// The symbolic program of a Boolean program. The INIT part of the program tree,
// when it is a ";" list, is relabelled into an "&" chain in place. functional
// ends 0 when a transition body is not functional (see TBDgeq), else the
// program's PURETRANS.
tbdprg *prg2t(prg *program);
// The record from the three parts of a Boolean program: the INIT formula and
// the FAIRNESS list (NULL for none), the process table (NULL-terminated, or
// NULL) and the number n of Boolean state variables. Initialises the store on
// the first call of the run. functional is left -1 unless a body is not
// functional (0).
tbdprg *bp2t(tree *init, tree *fairness, proc **procs, int n);
// The zeroed record for n variables with its name arrays and the sorted name
// table in the normal labelling.
tbdprg *TBDprginitialize(int n);
// Allocates the transition records of the process table, fills them with
// TPtrs (swapped pass first, normal pass second), sets ntrs and returns them.
tbdtrs *TPatrs(proc **procs, tbdprg *p);
// One labelling pass over the transitions: pass 1 swapped (bguard, brelpart,
// brel, eqs; the name table is swapped for the pass and restored), pass 0
// normal (guard, rel, grel, map, frel, proc).
void TPtrs(tbdtrs *trs, proc **procs, tbdprg *p, int pass);
// Fills map from the equation table (1 for each variable whose next bit is its
// current bit) and returns the functional relation: for every changed variable
// k the equivalence of label 2k - 1 with its equation lowered by TBDasrn; T
// when nothing changes, TBDnone without a table.
tbd TPtrstc(tbd *eqs, unsigned char *map, int n);
// Every label whose absolute value p has map[p] = 1 lowered by one (sign kept).
tbd TBDasrn(tbd x, const unsigned char *map);
// The diagram of a propositional formula over atom names: "!" negation, "&" and
// ":" conjunction, "|" and ";" disjunction, any other label an atom
// (TPtbdvar), a definition atom (2n + k, k <= ndefs) the diagram of its
// definition (all of them are translated, in order, at the first one met in
// a labelling, and kept). A missing formula (NULL) is T.
tbd TPfml(tbdprg *p, tree *f);
// The literal of an atom name in the current name table; "_" is F and "^" T.
// A name not in the table is printed on standard output with a newline, then
// the fatal "variable not in the given list".
tbd TPtbdvar(tbdprg *p, const char *name);
// Binary search of names[lo..hi] (sorted): the label of name, 0 when absent.
int TPsnm(const char *name, char **names, int *labels, int lo, int hi);
// Sorts names[lo..hi] byte-wise ascending, moving labels along.
void TPsv1(char **names, int *labels, int lo, int hi);
