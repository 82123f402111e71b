// The run context: the option record and option globals that the command
// line fills, the main log and the start time.  Run control (cli/) sets them
// up at start-up; every lower layer reads them from here and never reaches
// up into the command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

// Run options, filled by the option walk; some fields are written back
// later in the run (the loader `name`, the property choice `prop`, the
// counterexample preparation `optlo`/`opthi`, bounded checking `mode` and
// `bound`).  Text pointers point into the command line itself.
// Values of `opdata::mode`: the road a run takes.
enum : uint8_t {
    MODESYMBOLIC = 0, // symbolic checking
    MODEQBF = 1,      // bounded, QBF encodings ("-QBF")
    MODESAT = 2,      // bounded, SAT encodings ("-SAT")
    MODEQBFS = 3,     // bounded, QBF with the SAT side ("-QBFS")
    MODEDIAMETER = 4, // the diameter test ("-QBFD")
    MODEBYPROPERTY = 8 // bounded, the encoding chosen by the property ("-bcc")
};

// Status codes over the first character of `opdata::name` once the loader
// has looked for the procedure that "-ck" names (a name begins with a
// letter, so neither is read as one).
constexpr char PROCMISSING = 7; // the model has no such procedure
constexpr char PROCFOUND = 8;   // it has: the procedure's check runs

struct opdata {
    uint8_t mode;      // MODE...: 0 symbolic; bounded: 1 QBF, 2 SAT, 3 QBF with SAT side, 4 diameter test, 8 chosen by the property
    int8_t prop;       // 1..127 n-th property; 0 ask; -32 all merged; -1 array-index, -2 procedure, -3 overflow check; PROPNONE
    int ag;            // -1: procedure calls are always run instead of summarised
    uint8_t Om;        // cone-of-influence reduction for the chosen property
    uint8_t Ovord;     // variable order by dependencies
    int alg;           // algorithm code of the symbolic checker; thousands digit: partial-order reduction
    char name[16];     // variable-order file ("-v") or procedure name ("-ck"), at most 15 characters
    char *cfile;       // KRC program to translate first ("-c")
    char *sp;          // assertion file of the translator ("-sp")
    char *fsp;         // function-specification file of the translator ("-fsp")
    int lbound;        // first bound of bounded checking
    int bound;         // last bound; bounded checking writes the bound reached back
    char *qbfsolver;   // external QBF solver program, NULL: internal
    char *satsolver;   // external SAT solver program, NULL: internal
    char optcex[64];   // variable the counterexample optimisation minimises, at most 63 characters
    int optlo;         // its first Boolean variable number
    int opthi;         // its last Boolean variable number
    char *sym;         // state-space restriction file ("-SYM")
};

extern opdata op0;

// True when `path` names the same file as one of the run's input files (the
// model `modelpath`, the KRC program and its assertion and function-
// specification files, the variable-order file, the restriction file); a
// line on standard output then says that nothing is written over it.  The
// counterexample writers ask before they open their file.
bool overinput(const char *path, const char *modelpath);

// The selector of "-ck" with a number past every property the selector
// field can hold (128 and more): no property, never one of the check modes.
constexpr int8_t PROPNONE = -128;

extern int PAR_debug;  // number of "-d" words: dumps and early stops
extern int PAR_tm;     // time limit of bounded checking in seconds, 0: none
extern int opNOREP;    // 1 (default): no elapsed times on result and progress lines; "-rep" flips it
extern int opDFTT;     // "-ck df" 1 deadlock-freeness, "-ck tt" 2 totality, "-ck dl" 3
extern int opLIN;      // linear encoding of bounded checking: "-LIN" LIN1, "-LIN2" LIN2
constexpr int LIN1 = 64;
constexpr int LIN2 = 128;
extern int Xce;        // "-dcx": no counterexample file

// Main log "logqeb.tmp", opened at start-up; NULL when it could not be
// opened (then nothing is written to it).
extern FILE *qeblog;
// Wall-clock start time; every reported time is measured from it.
extern time_t t0;

// True when a time limit ("-T") is set and more whole seconds than it
// allows have passed since `t0`.  Bounded checking asks before each
// encoding; long solver searches ask now and then and give up.
bool PARtimeup();

