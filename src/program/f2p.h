// Loading a model: the loader `f2p0`, which builds the program records of
// program.h from a model file, and the passes it runs on the modules before
// and while merging them into one program.
//
// Code: f2p_passes.cpp (the loader's pass table, f2p0 and f2p1), f2p.cpp
// (the module split), f2p_merge.cpp (for-guards, instances, process
// merging, fairness), f2p_chan.cpp (channels), f2p_check.cpp (the
// procedure-check and array-bounds check modes, recursive procedures),
// f2p_int.cpp (the integer-width probe and the overflow check),
// f2p_proc.cpp (procedure programs).  The records, the process table and
// the section accessor are in program.h; discrete clocks and types in clk.h.
#pragma once

#include "program/program.h"

#include <string>
#include <vector>

/* ---------------------------------------------------------------------
   The loader's pipeline (f2p_passes.cpp)

   Every pass of loading (f2p0) and of rewriting (f2p1) stands in one
   table, in the order they run.  A pass reads and writes the run's
   `loadstate`; the last pass of each stage names the "-d" level at which
   the run stops, once the stage is done and the model dumped.
   --------------------------------------------------------------------- */

// The two stages of the table.
enum PROGstage { PROGLOAD, PROGREWRITE };

// What the passes hand on: the loader's arguments, then what the passes
// make.  The rewriting stage uses `program` alone.
struct loadstate {
    char *path = nullptr;               // the model path (the model keeps it as FILE)
    int selector = 0;                   // op0.prop
    char *name = nullptr;               // op0.name
    char **argv = nullptr;              // the command line, for the probe runs
    int argc = 0;
    ggbdata *model = nullptr;           // the model being built
    std::string text;                   // the preprocessed text
    std::vector<size_t> sections;       // where its MODULE and PROCEDURE sections begin
    textmodule *modules = nullptr;      // the text modules
    tree *program = nullptr;            // the program tree
    bool undecided = false;             // set by a pass that leaves the run without a model
};

// One pass: its stage, its name, the function and the "-d" level at which
// the run stops after it (0 for none).
struct PROGpass {
    PROGstage stage;
    const char *name;
    void (*run)(loadstate &s);
    int stop;
};

// The table, in the order the passes run.
extern const PROGpass PROGpasses[];
extern const int PROGpasscount;
// Runs the passes of a stage in order; stops early when one sets
// `undecided`.
void PROGrunpasses(PROGstage stage, loadstate &s);
// The "-d" level at which the run stops once the stage is done.
int PROGstoplevel(PROGstage stage);


// Loads the model file at `path` (which the result keeps as its FILE): the
// passes of the loading stage, in the table's order: the preprocessed text
// (PREPfile2txt, so this runs once per process), the integer-width probe,
// the module split, for-guards, the check modes, process merging, nested
// guards, the INIT list as a conjunction, channels, the overflow check, the
// clock process (an overflow-check run then drops the fairness
// constraints), the procedure-call split and the process identifier of
// "running" fairness.  Prints "INFO:       int=i%i".
// `selector` is op0.prop (-3 overflow check, -2 procedure check, -1 array
// bounds); `name` is op0.name (16 bytes), whose first character the
// procedure check sets to 7 (no such procedure) or 8; argv and argc are the
// command line, read only to compose the probe runs.  Returns the new
// model; NULL when the overflow check (selector -3) met a constant that the
// int width cannot hold, after its "INFO:       CONSTANT=%i" line: the run
// is then undecided.  Every fatal error ends the run.
ggbdata *f2p0(char *path, int selector, char *name, char **argv, int argc);

/* ---------------------------------------------------------------------
   Modules of the preprocessed text (f2p.cpp)
   --------------------------------------------------------------------- */

// Splits the preprocessed text into its modules: the main module (the text
// begins with "KRM" or "MAIN", else the fatal "KRM must be specified at the
// beginning of the input file." error), then a MODULE or PROCEDURE section
// at each position of `sections`, the places where the text layer found
// those words as whole words (PREPfile2txt).  Without that list every
// "MODULE" and "PROCEDURE" of the text begins a section.
textmodule *PROGtxt2modules(const std::string &text, const std::vector<size_t> *sections = nullptr);
// Fills the main module from its text (after the keyword).  flag 0: MODULE
// sections follow and the third section is a process list, whose items
// p:m(a,b); and p:m(); are rewritten to p:m:a|b; and p:m:1; before the parse.
void PROGgetmain(std::string text, textmodule *record, int flag);
// Fills a MODULE (keylen 6) or PROCEDURE (keylen 9) from the text after its
// keyword: the header up to the first ")" becomes PAR, the rest the body.
// A header without ")" or without a name is the fatal "module header" error.
void PROGgetmodule(std::string text, textmodule *record, int keylen);
// Every transition of the modules, in module order, is guard ":" action
// without a path quantifier or temporal operator, and no INIT holds a
// guard ":" action: anything else is the fatal "Syntax" error, after the
// line "transition without guard and action in <section>: <transition>"
// (or "transition with a temporal operator in ...", "transition in the
// INIT part of ...") on standard error (the section "the main section",
// "MODULE m" or "PROCEDURE p"; the transition as text, cut after
// PROGTRANSTEXTMAX characters).  The transition lists are the third
// section of every module body, except that of a main module followed by
// a MODULE (its process list).
void PROGchecktrans(const textmodule *modules);
// The longest transition text an error line shows.
constexpr size_t PROGTRANSTEXTMAX = 200;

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
// from a label's second character on that no letter or digit precedes and
// no letter, digit or "_" follows is overwritten by the three characters of
// `text` ('x_pid' becomes 'x_012', 'rapid' stays).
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

/* ---------------------------------------------------------------------
   Channels (f2p_chan.cpp)

   A declaration c[N] : T (N a decimal number above 0, the capacity; the
   bracket holds digits only) declares a FIFO channel; c[.]!e (the operator
   "@") sends e, c[.]?x (the operator "?") receives into x.  The rewrite
   leaves ordinary variables: the slots c[0..N-1] : T, head at c[0], and the
   counter c_x_ : 0..N of the messages held.

   The mark of the count conditions.  A send becomes
       (c_x_ < N) & (c_x_ = c_x_ + 1) & (c[c_x_] = e)
   and a receive
       (c_x_ > 0) & (c_x_ = c_x_ - 1) & (x = c[0]) & (c[0] = c[1]) & ...
   The relations c_x_ < N and c_x_ > 0 are conditions on the CURRENT count
   and must not become next-state constraints like the other relations of a
   body.  They are marked by their counter, and by nothing else:
   - a channel counter is a declaration whose name is the channel's name
     followed by "_x_" and that stands directly before the channel's first
     slot in VAR (c_x_ : 0..N right before c[0..N-1] : T, and before c_x_0
     once the slots are element variables);
   - a count condition is a relation of a transition body whose left
     operand is a leaf naming a channel counter (V-prefixed after the
     marking passes): the pass writes only c_x_ < N and c_x_ > 0 so.
   Names with "_x_" are the system's own, so no modeller's relation takes
   that form.  The counter stays the left operand, so the frame completion
   keeps each count condition with the counter's own conjuncts.
   --------------------------------------------------------------------- */

// Every channel declaration of `var`, in list order: the declaration
// becomes c[0..N-1] : T with c_x_ : 0..N inserted right before it, the
// sends and receives of c in `below` (the program tree below VAR) are
// rewritten and INIT is extended.  Returns the new VAR list.  A name that
// grows past 63 characters is the fatal "label length" error.
tree *PROGreplacechan(tree *below, tree *var);
// Post-order over `t`: every "@" and "?" node whose left operand's label is
// `opname` ("c[.]") is rewritten in place (the node keeps its record) into
// the send or receive conjunction above, N the capacity.
void PROGreplacechanbody(tree *t, const char *opname, int n);
// In place (the root keeps its record): INIT becomes
// (c[N-1] = 0) & ... & (c[0] = 0) & (c_x_ = 0) & INIT.
void PROGreplacechaninit(tree *init, const char *opname, int n);

/* ---------------------------------------------------------------------
   Check modes and recursion (f2p_check.cpp), applied to the module list
   before merging
   --------------------------------------------------------------------- */

// "-ck" with a procedure name: the main module becomes a two-step driver
// (pc_x_ = 0) : (f(formals) & pc_x_ = 1); (pc_x_ = 1) : (pc_x_ = 1) that
// calls the PROCEDURE once from a state of its assumptions; the assumption
// declarations and pc_x_ : 0..1 join the main VAR, the main INIT becomes the
// assumptions followed by pc_x_ = 0, and A G (1 = 1) is the first property.
// A procedure whose last part is not "#"(assumptions, guarantees) has no
// assumptions.  Returns 1 when a PROCEDURE of that name exists (the rewrite
// is made), else 0 (nothing changes).  A main module followed by MODULE
// sections (a process list) is the fatal "AGcheckmodule" error.
int AGcheckmodule(textmodule *modules, const char *name);
// Copies of the ":" nodes (declarations) of the tree in pre-order, as a
// list (NULL when none); each is replaced in place by 1 = 1.
tree *AGcleanassumption(tree *t);
// "-ck sx": every transition of every module gets the error transitions of
// arraychecktrans; when any was made, err_x_ : 0..1 joins the main VAR,
// err_x_ = 0 the main INIT (one "&" chain) and A G (err_x_ = 0) is the first
// property.  Returns 1 when an error transition was added, else 0.
int arraycheckmodule(textmodule *modules);
// The error transitions of a transition list, last made first:
// (copy of g & !B) : E for the array references of the body (B their bound
// conditions) and (G' & !C) : E for those of the guard (G' its negation
// normal form with each relation that reads an array made "^").  E is
// err_x_ = 1, and (err_x_ = 1) & (ret_ = 1) for a PROCEDURE (kind 'P').
tree *arraychecktrans(tree *list, tree *var, char kind);
// The bound conditions lo <= i & i <= hi of the array references a[i] of f
// that are not inside arithmetic, "!" or ":", joined by "&"; NULL when none.
// An array is a declaration of `var` whose name begins with the reference's
// name up to "[" and whose first bracket holds a range lo..hi (a channel
// c[N] is none).  With keep 0 (drop) every relation that yields a
// condition is replaced in place by "^".
tree *arraygetbound(tree *f, tree *var, int keep);
// A PROCEDURE of the modules that can reach a call of itself, directly or
// through a chain of calls, is the fatal "recursion" error, with
// "recursive procedure: <name>" on standard error first (the first such
// procedure in module order): each call builds a new instance, so a
// recursive procedure would never be done.  A call is a ":" node of a
// procedure's TRANS section whose left operand is a leaf naming a
// PROCEDURE.
void PROCrecursion(textmodule *modules);

/* ---------------------------------------------------------------------
   Integer-width probe and overflow check (f2p_int.cpp)
   --------------------------------------------------------------------- */

// 1 when the text declares a variable of type int: ":int" not followed by a
// letter, a digit or "_".
int hasint(const std::string &text);
// In place: every such ":int" becomes ":i" and w in two digits (":i05");
// the text keeps its length.
void ireplacestring(std::string &text, int w);
// The words of the probe run for width w: the program word (argv[0], or
// "tamel" without one), "-ck", "i<w>", then every command-line word that
// begins with "-D", "-f" or "-O" in order ("-c", "-sp" and "-fsp" skipped
// with the word after them), then the model path.
std::vector<std::string> intprobewords(char **argv, int argc, const char *path, int w);
// Exit statuses of an overflow-check run ("-ck iN"), which the probe reads
// back besides the verdicts 1 (no overflow can be reached: the width fits)
// and 255 (an overflow can be reached: it does not fit).  Status 0 is the
// run whose width cannot hold a constant of the model ("INFO:
// CONSTANT=%i"): it does not fit either.
//   INTPROBEFATAL       a fatal error ended the run; its text is on the
//                       run's standard error.
//   INTPROBEASSUMPTION  the check stopped at a call outside a procedure's
//                       assumption: nothing past it can be explored, so the
//                       width counts as one that fits, and the run with it
//                       reports the violation itself.
// Every other end (another status, a signal, a run that cannot be started)
// stops the probe.
constexpr int INTPROBEFATAL = 2;
constexpr int INTPROBEASSUMPTION = 3;

// How one probe run ended.
struct intproberun {
    enum ending { FITS, NOFIT, FATAL, OTHER };
    ending end;
    std::string err;   // what the run wrote to standard error (its last 64 KB)
    std::string why;   // OTHER: how it ended, in words
};
// Starts the program `exe` with exactly these words as its argument vector
// (no shell), its standard output the file ".log<w>.tmp" of the current
// directory and its standard error captured, and waits for it.
intproberun intprobeexec(const char *exe, const std::vector<std::string> &words, int w);
// The loader's pass "int width": when the text declares int variables and the run is
// not itself a probe run (selector -3), runs this program (/proc/self/exe)
// for w = 1 .. 31 until one accepts the width, rewrites the text with it and
// returns it; no width is the fatal "int too big" error.  A probe run that
// ends on a fatal error stops the probe: its error text is passed on to
// this run's standard error once and this run ends with the same fatal
// error; a run that ends in any other unexpected way is the fatal "int
// probe" error.  The probe runs' standard error is kept off this run's
// otherwise.  Returns 0 without running anything when there is no int.
// The children rewrite the work files; the main log is cut back to what
// this run had written before them.
int intprobe(std::string &text, const char *path, char **argv, int argc, int selector);

// The overflow-check flag `name` : 0..1 joined to the end of VAR, name = 0
// to the end of INIT (one "&" chain) and A G (name = 0) put first in SPEC.
void addvar2prog(tree *program, const char *name);
// The overflow transitions of a program tree: C is the largest
// intcheckcstprog over the modules; for every TRANS element g : b with
// cond = intconstruct(b, VAR, C): (cond & g) : (err_x_ = 1), and for INIT
// cond : (err_x_ = 1) (INIT itself becomes 1 = 1 when cond is exactly
// 1 = 1).  INIT (an "&" chain, or a procedure's ";" list) is read through
// "&", "|", ";" and "!", each relation from its variable's side (4 = a[0]
// as a[0] = 4, below a negation its complement), and each relation of an
// iN variable that has a condition c is relaxed in place to
// (relation | c) (below a negation: relation & !c), so that the initial
// states a narrow width would lose are there and the INIT transition fires
// from them.  With a return flag r every body also sets r = 1.  The list holds
// the INIT transition first, then those of TRANS from last to first; NULL
// when none was made.  When intconstruct finds the width too small for C,
// prints "INFO:       CONSTANT=%i" with C, sets *undecided and returns NULL
// at once (INIT and the later transitions are not looked at).
tree *intcheckvlist(textmodule *modules, tree *program, const char *retflag, bool *undecided);
// The overflow condition of a formula over "&", "|" and the relations
// "<", "=", ">", "{", "}" (joined by "|"), or NULL.  For a relation whose
// left operand is a variable of maximum m (iN: 2^N - 1, 1 for N = 0; 0..m):
// (copy of right > m) for an expression, 1 = 1 for a number above m, else
// none; for ">" (a value above the right operand) (copy of right } m) and
// 1 = 1 for a number at or above m.  A relation of two numbers (such as
// 1 = 1) has none.  When C is at
// least the maximum of an iN variable, the check cannot be made at this
// width: *undecided is set, no later relation is looked at and the result
// is NULL.  A left operand that is no declared variable is the fatal
// "intconstruct" error.
tree *intconstruct(tree *f, tree *var, int c, bool *undecided);
// The largest number paired with `name` in the tree (an operand next to a
// leaf labelled name, read as a decimal number, 0 when it is none); 0 when
// none.
int intcheckcst(const char *name, const tree *t);
// The largest intcheckcst over the variables of the body's VAR list whose
// type begins with "i".
int intcheckcstprog(const tree *body);

/* ---------------------------------------------------------------------
   Procedure programs (f2p_proc.cpp)

   The program of one PROCEDURE instance for one call.  Instance k of
   procedure f is named f_x_k (k three digits or more, counted over the
   run); its locals are f_x_k.x and its return flag ret_x_k : 0..1, which
   every "ret_" of the body becomes.
   --------------------------------------------------------------------- */

// 1 in an overflow-check run of the integer-width probe (set by the
// loader's pass "overflow check", defined with the pass table): procedure
// programs then get the overflow transitions too.
extern int PROCintcheck;

// The program tree of a new instance for the call ":"(f, actuals) made from
// a caller with the variable list V.  Mode -1, or a procedure whose last
// part is not "#"(assumptions, guarantees): the normal form
// "#"(V ; locals ; ret_x_k, "#"(INIT, "#"(TRANS, ";"(NULL, NULL)))).
// Otherwise the summary "#"(V, "#"(INIT, "#"(TRANS, ";"(A, G)))) with the
// assumptions A (declarations taken out) and the guarantees G as
// conjunctions.  The call is not changed.  Fatal "module" when f is no
// PROCEDURE of `modules`.  In an overflow-check run whose width cannot
// hold a constant of the procedure, *undecided (when given) is set.
tree *procedurecreate(tree *call, textmodule *modules, const tree *V, int mode, bool *undecided = nullptr);
// The one-process integer program of a procedure program tree: nested
// guards flattened, types normalised (a clock is the fatal "clock in
// procedure"), calls split off, VLIST copied, the rewriting passes, then
// VARC, BOOLN and PURETRANS (0: a PROCEDURE exists).  With `order` (a
// declaration list, numbered or not) the declarations named there come
// first in its order before the numbering; the others follow (a summary
// drops them), so the return flag stays last.
prg *prog2prg(tree *P, textmodule *modules, const tree *order = nullptr);
// The caller's variables for a procedure program, from the caller's
// declared list (arrays as name[lo..hi]) and its final VAR list (arrays
// as elements name_x_i, possibly reordered, pruned or extended): the
// declared entries of which some variable is still there, then copies of
// the final declarations the declared list does not cover.
tree *PROCcallervars(const tree *vlist, const tree *finalvar);
// In place: every leaf V-name becomes its O-name (the state after the
// call); a part P : g becomes g with its names left as they are (the state
// before the call).  Any other ":" is the fatal "AGrewritevo P".
void AGrewritevo(tree *f);
