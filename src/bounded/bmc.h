// Bounded correctness checking: the entry `bmc` that run control calls on
// the bounded road, the SAT, QBF and diameter loops over the bounds, the
// solver protocol (internal solvers, external solver programs, dump files)
// and the bounded counterexample file (bmcce.cpp).
#pragma once

#include "base/tree.h"
#include "solvers/q0cnf.h"
#include "solvers/q2nt.h"
#include "solvers/qbf.h"

#include <string>

struct prg;
struct textmodule;

// Decides the property of the Boolean program for the bounds op0.lbound ..
// op0.bound with the method of op0.mode (1 "-QBF", 2 "-SAT", 3 "-QBFS", 4
// "-QBFD", 8 "-bcc", which becomes 2 or 1 here).  Returns 1 holds, -1
// fails, 0 undecided, and leaves the bound of the verdict (or where the
// loop stopped) in op0.bound.  `program` is the Boolean program tree whose
// TRANS section holds the disjunction of all transitions; the fairness list
// is used by the QBF encodings only, the range constraints by none; n is
// the number of Boolean state variables.  A property that the method cannot
// encode prints "ERROR:      invalid options" and ends undecided at bound 0;
// one with more than BMCNESTMAX path quantifiers and temporal operators
// nested in each other is named on an "INFO:" line and ends so too.
int bmc(tree *property, tree *program, tree *fairness, tree *VARC, int n);
constexpr int BMCNESTMAX = 1000;
// The SAT loop over the bounds (mode 2).
int satbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n);
// The QBF loop over the bounds (modes 1 and 3): bound 0 by satbmc0, every
// further bound by the QBF encodings; in mode 3 a formula whose blocks are
// all of one kind goes to the SAT side.
int qbfbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n);
// Bound 0 of the QBF loop, decided on the SAT side with the bound-0 form of
// the property of each polarity.
int satbmc0(tree *property, tree *program, tree *fairness, tree *VARC, int n);
// The diameter loop (mode 4): the least i >= 1 at which the diameter
// formula is true; the result is 1 then, else 0.
int qbfdiameter(tree *property, tree *program, int n);
// Keeps or clears one solver setting: NULL stays NULL, "_" is kept
// untested; any other setting must name a readable file, else
// "ERROR:      %s not found" is printed and the setting becomes NULL (the
// internal solver); a kept program is announced as "<label>:  <path>".
void checksolver(char *&setting, const char *label);

// The plain answer for one clause set, from the program or the internal
// solver as below: 1 satisfiable, 0 unsatisfiable, negative no answer.
int SOLVEdecide(const char *setting, cnfmodel *cnf);
// Decides one clause set: an external program (setting not NULL and not
// beginning with "_") through "logvbs.tmp", else the internal SAT solver.
// Result for the polarity: 1 proved (polarity != 0 and unsatisfiable), -1
// counterexample (polarity 0 and satisfiable), else 0.
int SOLVEapply(const char *setting, cnfmodel *cnf, int polarity);
// Runs an external solver program on "logvbs.tmp", its standard output
// going to "logsat.tmp"; a program whose name ends in "minisat" also gets
// "logsat.cex" as its result file.  The program is started directly (an
// argument vector, no shell); a path without "/" is taken in the current
// directory.  Exit code 10 gives 1 (satisfiable / true), 20 gives 0, any
// other exit, a signal or a failed start gives -1; a failed start and an
// end on a signal are told by one line on standard output.  With a time
// limit on the run, a program still running when the limit passes is
// stopped (SIGTERM, SIGKILL a second later) and gives -1.
int SOLVEapply_0(const char *program);

// Decides one quantified formula with its qinfo (both released): an
// external program through "logvbs.tmp" (QBF text), else the internal QBF
// solver.  Result: 1 when true at polarity 1, -1 when true at polarity 0,
// else 0 (also when the program gives no answer).
int SOLVEapplyq(const char *setting, qmdata *f, qinfo *qi, int polarity);
// Writes the matrix of a one-kind formula as DIMACS text (variables 1..nvars
// of the qinfo are the formula's, definition variables lie above them).
void qmdwritecnf(const qmdata *f, const qinfo *qi, FILE *file);

// Name of the dump file of an encoding that the solver setting "_" writes
// instead of deciding it: ".tamel_%i.%3i" with the polarity and the bound,
// every blank replaced by `fill`; from bound 100 on a fill other than '0'
// stands before the digits (".tamel_1.a100").
std::string dumpname(int polarity, int k, char fill);
// Writes a clause set as DIMACS text to its dump file.
void dumpcnf(const cnfmodel *cnf, int polarity, int k);
// Writes a quantified formula as QBF text to its dump file and, when
// `cnfforms` is set and its blocks are all of one kind, the clauses of its
// negation (all universal, fill 'a') or of itself (all existential, fill
// 'e') to a second one.  A universal formula is left negated.
void dumpqbf(qmdata *f, const qinfo *qi, int polarity, int k, bool cnfforms);

// ---- Procedure calls (bmcproc.cpp) -------------------------------------------

// 1 when a transition of the Boolean program calls a PROCEDURE: the
// encodings do not take calls, so the run gets no bounded verdict and the
// line "INFO:       transition %i calls the procedure %s, which bounded
// checking does not encode; no bounded verdict is given" names the first
// such transition (numbered from 1, process by process).  Before that the
// procedure programs are built as the symbolic engine builds them at a
// call, so that a procedure body that cannot be built stops the run with
// the same fatal error.  0 when there is no call.
int bmccalls(const prg *program, textmodule *modules);

// ---- States without successor (bmcdead.cpp) ---------------------------------

// The condition over the current-state atoms 1..n under which no transition
// of `trans` (a formula over 1..2n, n+v the next-state copy of v) can be
// taken: its next-state atoms eliminated existentially, the result negated.
// Definition atoms (past 2n) that read only the current state stay in the
// condition like current-state atoms.  NULL when the elimination does not
// end within its budget of nodes (or meets another atom beyond 2n).  A
// NULL `trans` gives "^".
tree *deadcondition(const tree *trans, int n);
// The nesting depth of the path quantifiers of a formula (0 for none).
int propdepth(const tree *property);
// Whether a state without successor is reachable from an initial state of
// the program (its TRANS section filled) in at most J steps: 1 (with
// *steps the length of such a path), 0 when none is, -1 when the SAT
// solver of the options gave no answer.  The work files "logvbs.tmp",
// "logsat.tmp" and "logsat.cex" are left as they were.  The question goes
// to the SAT solver as a clause set over deadcondition, or, when that is
// NULL (or `quantified` is set), to the internal QBF solver as a formula
// with the next states universal, *steps then the least length.
int deadquery(const tree *program, int n, int J, int *steps, bool quantified = false);
// The verdict r of a bounded run reached at bound op0.bound, checked before
// it is given: a TRUE of a formula with A (or without path quantifiers) or
// a FALSE of a formula with E could come from a path that cannot be made k
// steps long.  Such a verdict at a bound k >= 1 stands only when no state
// without successor is reachable within depth(property) * k steps;
// otherwise a line says why and the result is 0 (op0.bound one past k).
int bmcconfirm(int r, const tree *property, const tree *program, int n);

// ---- Bounded counterexample file (bmcce.cpp) -------------------------------

// Writes the counterexample of a failing bounded check to `outpath`: the
// values of the model variables in every state of every path, read from
// the solver's model "logsat.cex", with the variable list and the path
// count read back from the main log `logpath`.  n is the run's number of
// Boolean state variables.  An empty file when "logsat.cex" is missing;
// "Counterexample not available for this case." when the log has no path
// count, the variable list does not match n, or the model file holds no
// model.  A log without a "VAR " line is the fatal "VAR " error.
void bmcce(const char *logpath, int k, const std::string &outpath, int n);
// The path count of the last "PAT " line of the main log, or 0.
int getpathinfo(const char *logpath);
