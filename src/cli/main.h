// Run control: the steps of one run, from the options to the verdict; the
// option reader that fills the run context (base/context.h).
//
// tamelmain (main.cpp) runs the steps in order; the option walk and the
// help text live in options.cpp; the property choice, the merge of all
// properties, the transition disjunction of bounded checking and the dumps of
// the debug levels in runprop.cpp.
#pragma once

#include "base/context.h"
#include "base/tree.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

struct ggbdata;
struct prg;

// The loaded model, set by run control from the loader's result and kept
// until the process ends.
extern ggbdata *ggb;

// Sets op0, the option globals and MODopt to their defaults.  tamelmain
// calls it, and creates the macro table (repinit), before reading the
// options.
void setdefaults();

// Walks the option words argv[1] .. argv[argc-2] and returns the model path:
// the last word, or NULL when there are no words or an option took the last
// word as its argument.  A model path that is itself a help word prints the
// help.  The macro definitions ("-D" words, and "int=" with the selector of
// "-ck i8") go into the macro table in command-line order.
char *mainparameters(int argc, char **argv);
// The option tables, tried in this order for the word argv[i]; each returns
// the number of following words it consumed (0 or 1) and hands words it does
// not know to the next; param2 warns about words nobody knows.  The help
// words print the help text and end the process with status 0.
int param0(char **argv, int i);
int param1(char **argv, int i);
int param2(char **argv, int i);

// The whole run; returns the exit status (1 holds, -1 fails, 0 undecided or
// stopped early).
int tamelmain(int argc, char **argv);
// tamelmain on the deep stack (base/deep), as the program runs it: the
// calling thread waits for the run and returns its status.
int tamelmaindeep(int argc, char **argv);

// ---- Properties, transitions and dumps (runprop.cpp) ------------------------

// The property to check: the selector-th element of the SPEC section (the
// fifth section) of the program tree, not a copy.  A selector below -3 gives
// NULL; -3 .. -1 (the check modes) count as 1; 0 lists the properties on
// standard output and asks for a number on standard input until a valid one
// is read (NULL when the input ends first; a choice must also fit the 8-bit
// selector, so at most 127 is offered).  A missing property prints
// "error: the selected property does not exist" (none at all with selector
// 0: "error: no properties have been specified") and gives NULL.  With
// announce 1 a chosen property is printed on a "PROPERTY:   " line and its
// number stored in op0.prop.
tree *mgetp(tree *program, int selector, int announce);
// Takes the last `last` properties out of the program's SPEC list and
// returns them, in order.
std::vector<tree *> specdetach(tree *program, int last);
// Appends properties to the program's SPEC list and returns the number of
// the first of them.
int specattach(tree *program, const std::vector<tree *> &properties);
// Merges a SPEC list in place into one formula: a trailing run of A G
// properties becomes one A G of their conjunction, everything else is joined
// by "&" in list order, grouped to the right.  The list's own nodes are
// reused, so the root keeps its place in the program tree.
void specmerge21(tree *list);
// The disjunction of the transitions of a Boolean program, for bounded
// checking: transitions with a false guard or body are left out, a true
// guard becomes the tautology treeconstab(1, 1), and each transition node is
// relabelled "&" in place and shared (not copied) between the process table
// and the result.  NULL when there is no transition.
tree *mgett(prg *program);
// The dumps of the debug levels (NULL model or stream: nothing).
void ggbwrite(const ggbdata *model, FILE *out);
void prgwrite(const prg *program, FILE *out);
