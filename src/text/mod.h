// Module layer: the entry of the model text layer (MODapply), its options,
// the section records a process model is split into, and the passes over
// them: process flattening, clock processes, the deadlock-freedom property
// and the identifier check, and the writer of the flat model text.
//
// The option walk of the driver hands every option word to MODparam first;
// MODapply reads MODopt when it flattens a model.  The local-clock
// transitions of the clock processes come from modbin.
//
// Code is split over four files: mod.cpp (options, MODapply, deadlock
// freedom, identifier check), modrec.cpp (section records, parser, writer),
// modflat.cpp (process flattening) and modclock.cpp (clocks).
//
// Texts are std::string; positions are indices, `std::string::npos` is
// "none" (moddef.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Options ------------------------------------------------------------------

struct modopts {
    int32_t clockmode;     // clock mode 1..4; 0 until an option or the module layer sets it
    int32_t clockmax;      // largest clock value, a power of two minus one; 0 until set
    int32_t deadlockfree;  // 4 after "-deadlockfree", else 0
};

// The module-layer options of the run.  Never NULL; the record is zeroed by
// MODinit, which the driver calls at start-up before the options are read.
extern modopts *MODopt;

// Zeroes the record MODopt points to.
void MODinit();

// Handles the option word argv[i] when it is one of "-deadlockfree", "-dir",
// "-MAXD", "-MAXT"; returns the number of following words consumed (0 or 1),
// or -1 (and changes nothing) for any other word.  A numeric argument is the
// next word read as a decimal with an optional sign (no digits: 0), clamped
// to the int range.
int MODparam(char **argv, int i);

// ---- Section records ----------------------------------------------------------

// Limits on input: a section has at most MODLISTMAX parameters, process items
// and declarations (the main section counts the declarations and items the
// flattening and the clocks add), a name at most MODNAMEMAX characters.
constexpr std::size_t MODLISTMAX = 1024;
constexpr std::size_t MODNAMEMAX = 1023;
// The flat model text stays shorter than this, terminator included.
constexpr std::size_t MODFLATMAX = 0x100000;

// One section of a process model.  The chain starts with the main record
// ("KRM"); after the flattening it holds the instance modules and then the
// clock modules.  A part that the section does not have is std::nullopt; a
// part that is present may be empty.  Records are made with `new module{}`
// and a chain is released with freemodule.
struct module {
    std::string kind;                      // "KRM" main section, "MODULE", "PROC" process section
    std::string text;                      // the section text after its keyword
    std::string name;                      // main: rest of the first line; module: its name
    std::vector<std::string> params;       // formal parameters of a module
    std::vector<std::string> procs;        // process items of the main PROC part
    std::vector<std::string> vars;         // declarations of the VAR part, without their ";"
    std::optional<std::string> init;       // the texts of the parts, after their keyword
    std::optional<std::string> proc;       // (main section only)
    std::optional<std::string> trans;
    std::optional<std::string> fairness;
    std::optional<std::string> inv;
    std::optional<std::string> spec;
    module *next = nullptr;
};

// Splits a model text into its chain of records: the main section, then one
// record per MODULE or process section, in text order.  NULL when the main
// section has no PROC part (the text is then no process model).
module *getMOD(const std::string &text);
// Fills a zeroed main record from the start of the text; returns the position
// where the main section ends (the first "MODULE", or the end), or npos when
// it has no PROC part.
std::size_t getMODmain(const std::string &text, module *m);
// Fills a zeroed record from the "MODULE" or "PROC" at `pos`; returns the
// position where the section ends (the next "MODULE" or "PROC", or the end).
std::size_t getMODmodule(const std::string &text, std::size_t pos, module *m);
std::size_t getMODproc(const std::string &text, std::size_t pos, module *m);
// Releases every record from m on.
void freemodule(module *m);
// The first MODULE record from m on whose name is `name`, or NULL.
module *searchmodule(module *m, const std::string &name);
// The guards of every transition item of the chain, in chain order: the text
// of each item before its first ":" at bracket depth 0 (an item without one
// ends the run, "getTXTuntilchar").
std::vector<std::string> MODguards(const module *m);
// The flat model text of the chain.
std::string writeMOD(const module *m);

// ---- Transitions ----------------------------------------------------------------
// The TRANS parts, read where the module layer reads them, before anything
// is built from them.  Errors are the fatal "Syntax" error after a line on
// standard error that names the section and the text.

// Each section of the model text (the main one, every MODULE and every
// PROCEDURE) has at most one TRANS part: a second one would be dropped
// unread in a process model and read as a later section in a flat one.
// "second TRANS section in <section>: <its text>" (without blanks, cut
// after 60 characters).
void MODcheckTRANSparts(const std::string &text);
// Every transition item of the MODULE records is a guard, a ":" and an
// action: an item that holds no ":" other than those of ":=" is
// "transition without guard and action in MODULE <name>: <item>", the item
// without its blanks (cut after 200 characters).  Empty items and items that begin with the word
// "goto" (the rest of the item before them) are left to the later passes.
void MODchecktransitions(const module *m);

// ---- Process flattening ---------------------------------------------------------

// One process item of the main PROC part while it is flattened.
struct instance {
    std::string name;               // instance name
    std::string type;               // name of the MODULE it instantiates
    std::vector<std::string> args;  // actual arguments, each with its trailing blanks
};

// Turns every process instance into a module of its own: the main record
// gains the instances' declarations under their prefixes and the rewritten
// items, the module definitions are replaced by one module per instance.
module *flattMOD(module *main);
// Appends the declarations of the instance's definition, under the
// instance's prefix, to `vars`; returns their number.
int updatevarlist(const instance &inst, module *defs, std::vector<std::string> &vars);
// The instance module of `inst`, or NULL when no definition bears its type.
module *createmodule(const instance &inst, module *defs);

// ---- Clocks -------------------------------------------------------------------------

// Turns the clock and local-clock declarations of the main record into
// ranges, adds one clock process and module per clock, drops every INV part
// and, in mode 4, puts the largest clock value in place of the clocks' names
// in the TRANS parts.
module *clockMOD(module *main, const modopts &opts);
// Appends the local clocks of one declaration ('c : ...' or 'c[0..3] : ...')
// to the table; returns their number.
int getLCLOCKnames(const std::string &decl, std::vector<std::string> &lclocks);
// The clock module of one clock, its process item being `item`.
module *createclockmodule(module *main, const std::string &clock, const std::string &item,
                          const std::vector<std::string> &lclocks, const modopts &opts);
// The time-progress condition of a clock, from the INV items that name it.
std::string addINVcond(const module *m, const std::string &clock, const std::string &clockplus1);
// Some local clock is not 0.
std::string buildLCLOCKcond(const std::vector<std::string> &lclocks);
// Not every process is idle (guards that say "state=0").
std::string buildDLFnaidlecond(const module *m);
// Drops the INV part of every record.
void addINVdone(module *m);
// Puts `number` in place of the clock's name in every TRANS part.
void addCLOCKdone(module *m, const std::string &clock, int32_t number);

// ---- Module-layer driver ------------------------------------------------------------

// Reads the model file and returns its flat model text: the whole-text passes
// always, and for a process model the flattening, the clocks, the
// deadlock-freedom property ("-deadlockfree") and the identifier check.
std::string MODapply(const std::string &path);
// AG of the disjunction of every transition guard of the chain.
std::string buildDLFcond(const module *m);
// Returns only when every identifier of the INIT, TRANS, INV and SPEC parts
// is a declared variable of the main record; otherwise prints the part with
// the declared names replaced by "1" and ends the run ("hasvar").
void checkVAR(const module *m);
// 1 when the text holds a letter outside "TRUE", "FALSE" and the operator
// letters A, E, F, G, R, U, X, else 0.
int hasvar(const std::string &text);
