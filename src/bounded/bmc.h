// Bounded correctness checking: the entry `bmc` that run control calls on
// the bounded road, the loop over the bounds, the solver protocol (internal
// solver, external solver programs, dump files) and the bounded
// counterexample file (bmcce.cpp).
#pragma once

#include "base/tree.h"
#include "solvers/q0cnf.h"

#include <string>

// Decides the property of the Boolean program for the bounds op0.lbound ..
// op0.bound with the method of op0.mode (2 "-SAT", 8 "-bcc", which becomes
// 2 or 1 here; the QBF methods 1, 3, 4 are not available yet and end
// undecided with a message).  Returns 1 holds, -1 fails, 0 undecided, and
// leaves the bound of the verdict (or where the loop stopped) in op0.bound.
// `program` is the Boolean program tree whose TRANS section holds the
// disjunction of all transitions; the fairness list and the range
// constraints are not used by the SAT encodings; n is the number of Boolean
// state variables.
int bmc(tree *property, tree *program, tree *fairness, tree *VARC, int n);
// The SAT loop over the bounds (mode 2).
int satbmc(tree *property, tree *program, tree *fairness, tree *VARC, int n);
// Keeps or clears one solver setting: NULL stays NULL, "_" is kept
// untested; any other setting must name a readable file, else
// "ERROR:      %s not found" is printed and the setting becomes NULL (the
// internal solver); a kept program is announced as "<label>:  <path>".
void checksolver(char *&setting, const char *label);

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
// other exit, a signal or a failed start gives -1.
int SOLVEapply_0(const char *program);

// Name of the dump file of an encoding that the solver setting "_" writes
// instead of deciding it: ".tamel_%i.%3i" with the polarity and the bound,
// every blank replaced by `fill`.
std::string dumpname(int polarity, int k, char fill);
// Writes a clause set as DIMACS text to its dump file.
void dumpcnf(const cnfmodel *cnf, int polarity, int k);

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
