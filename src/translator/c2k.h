// The KRC translator: a C-like program becomes a KRM model with one program
// counter `pc` per function.
//
// Owns the parse records `fun`, `var` and `stm` (made by the parser, kept
// until the process ends) and the first function record `gff`.  Run control
// calls c2k when "-c" names a program; c2k_parse.cpp reads programs and
// function-specification files into the records, c2k_write.cpp writes the
// model, the listing and the log, c2k.cpp is the entry with the assertion
// file.
#pragma once

#include <string>
#include <vector>

// One declaration, parameter or registered assertion.
struct var {
    std::string type;  // "int", "char" or empty; an assertion: its counter value
    char scope = 0;    // '1' global, '0' local, 0 parameter
    std::string name;  // as written, array size included ("a[10]")
    std::string value; // initialiser as written; a parameter: par_<name> once
                       // its header is written; an assertion: its formula
};

// One statement, or one cell of a statement sequence: kw ";", left the
// element, right the rest (the last cell's right is an empty node).
struct stm {
    std::string kw;      // statement kind, ";" for a sequence cell, empty node: ""
    std::string text;    // condition with its parentheses, case label, expression, ...
    stm *left = nullptr; // loop, switch, case body; then-branch; sequence element
    stm *right = nullptr;// else-branch; rest of a sequence
};

// One function, or one entry of a function-specification file.
struct fun {
    std::string type;        // "int", "char", empty; an entry: the result's name
    std::string name;
    std::vector<var> params;
    std::vector<var> vars;   // locals; the first record also holds every global
    std::vector<var> specs;  // assertions registered by the translation (first record)
    stm *body = nullptr;
    fun *next = nullptr;     // the list ends with an empty record (no next)
};

// New zero-filled records; they live until the process ends.
stm *newstm();
fun *newfun();

// The first function record of the translated program.
extern fun *gff;

// Fixed limits of the records and side files; longer input is refused with
// an error that names the limit.
constexpr size_t C2KNAME = 127;     // names
constexpr size_t C2KRESULT = 15;    // result name of a specification entry
constexpr size_t C2KTEXT = 1023;    // initialisers, statement texts
constexpr size_t C2KBLOCK = 4096;   // a case body or specification entry with
                                    // its two braces and the end mark
constexpr size_t C2KLINE = 4094;    // a line of the assertion file or of a program
                                    // that assertions go into, without its line end
constexpr size_t C2KSPECS = 1024;   // assertion entries
constexpr size_t C2KPATH = 255;     // paths the entry reads or writes
constexpr long C2KARRAY = 1048576;  // elements of one array
constexpr int C2KDEPTH = 1000;      // statements nested in each other

// Prints "ERROR:      <message>" on standard output and ends the run through
// the fatal "c2k" error; c2klimit's message is "<what> longer than <limit>
// characters: <start of the text>...".
[[noreturn]] void c2kerror(const std::string &message);
[[noreturn]] void c2klimit(const char *what, size_t limit, const std::string &text);

// ---- Parser (c2k_parse.cpp) -------------------------------------------------

// Parses a whole program text into a new first record, which becomes gff,
// and returns it.  A syntax error prints "UNKNOWN %i %s" with its code and
// the rest of the text from the error on standard output and ends the run
// with status 0 (2: a declaration item followed by neither ',' nor ';';
// 3: a function name not followed by '('; 4: a parameter followed by neither
// ',' nor ')').
fun *file2fun(const std::string &text);
// The top level of a program text into the first record (globals into its
// vars, functions linked from it in order).
void gfunlist(const std::string &text, fun *first);
// One statement at position p of text into node; returns the position after
// it (and after the space that follows).
size_t getfunstm(const std::string &text, size_t p, stm *node);
// Position of the next significant character: white space, "//" and "/* */"
// comments and '#' lines are skipped.
size_t skipspace(const std::string &text, size_t p);
// The entries of a function-specification text ("FUNCTION r= f(x) ..."), in
// order; a result name not followed by '=' is the syntax error 7.
std::vector<fun *> file2fsp(const std::string &text);

// ---- Translation (c2k_write.cpp) --------------------------------------------

// What one translation writes: the model, the listing and the log.
struct c2kout {
    std::string krm;
    std::string krc;
    std::string log;
};

// The count of counter values of a statement.  With reg, every assertion met
// inside is registered at value P in first's specs and then cleared, so that
// it is never registered or counted again.
int kk(stm *node, int P, bool reg, fun *first);
// Translates every function of the list that starts at first (the program's
// first record) in order: main becomes the model's main section, every other
// function a PROCEDURE followed by the sections of its first specification
// entry.  Main's SPEC section holds the assertions of all functions.
void c2fun(fun *first, const std::vector<fun *> &entries, c2kout &out);
// Replaces every whole identifier equal to name in text by replacement
// (identifier characters: letters, digits, '_'); an empty name changes
// nothing.
void replacestring(std::string &text, const std::string &name, const std::string &replacement);

// ---- Entry (c2k.cpp) --------------------------------------------------------

// One line of the assertion file: the source line and the formula.
struct spentry {
    int line;
    std::string formula;
};

// The entries of an assertion-file text, in order (lines without a ':' after
// their number give none).
std::vector<spentry> spget(const std::string &text);
// The program text with one line tamel_assertion("formula"); before each line
// that an entry names, in entry order.
std::string spput(const std::string &program, const std::vector<spentry> &entries);
// Translates the program at path (with the optional assertion and
// specification files; NULL for none) into <base>.krm, the listing
// <base>.krc and "c2k.log".  Returns false with a message on standard
// output when a file is missing or the translation would write over one of
// its inputs (nothing is written then), or when an output cannot be
// written.
bool c2k(const char *program, const char *sp, const char *fsp);
