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

#include <functional>
#include <map>
#include <string>
#include <vector>

// One declaration, parameter or registered assertion.
struct var {
    std::string type;  // "int", "char" or empty; an assertion: its counter value
    char scope = 0;    // '1' global, '0' local, 0 parameter
    std::string name;  // as written, array size included ("a[10]")
    std::string value; // initialiser as written; a parameter: par_<name> once
                       // its header is written; an assertion: its formula
    int line = 0;      // the source line of a declaration
};

// One statement, or one cell of a statement sequence: kw ";", left the
// element, right the rest (the last cell's right is an empty node).
struct stm {
    std::string kw;      // statement kind, ";" for a sequence cell, empty node: ""
    std::string text;    // condition with its parentheses, case label, expression, ...
    stm *left = nullptr; // loop, switch, case body; then-branch; sequence element
    stm *right = nullptr;// else-branch; rest of a sequence
    int line = 0;        // the source line the statement begins on
    // The assertions of the assertion file (their numbers) that stand right
    // before the statement; on the empty node that ends a block, those at
    // the end of the block.  `inner`: those whose line falls inside the
    // statement's own text (a condition or expression over several lines).
    std::vector<int> pre, inner;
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
    int line = 0;            // the source line of its name
    std::vector<int> outside;// first record: assertions that stand outside every function
};

// One assertion to check: an entry of the assertion file, or a
// tamel_assertion call written in the program.  The translation places it
// at the counter value of main where it is checked, or says why it cannot.
struct c2kassertion {
    std::string formula;
    int line = 0;            // the source line it stands before (a call: its own line)
    std::string unchecked;   // why it is not checked; empty when it is
};

// An assertion-file entry at its place in the program text: the offset of
// the start of its line and its number in the assertion list.
struct c2kmark {
    size_t offset;
    int id;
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
constexpr long C2KLARGEST = 2147483646;  // the largest number of the model's widest int
                                         // (31 bits; the width probe wants one value to spare)

// The model's labels (a name, or an array element with its index text) hold
// at most 63 characters.  In a function's instance every local name takes
// the prefix "f_x_NNN." of the instance; the engine numbers the instances
// it makes during the run (000, 001, ...), and the translation leaves room
// for seven digits (ten million instances).
constexpr size_t C2KLABEL = 63;
constexpr size_t C2KINSTANCEDIGITS = 7;
inline std::string c2kinstanceprefix(const std::string &fname)
{
    return fname + "_x_" + std::string(C2KINSTANCEDIGITS, '0') + ".";
}

// The text without the blanks at its two ends.
inline std::string c2ktrimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\n\r\v\f");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\n\r\v\f") - b + 1);
}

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
// ',' nor ')').  With marks (in text order) every assertion is attached
// where its line stands: to the statement that begins at or after it (pre),
// to the end of the block it closes, to an else-branch when it stands
// before the "else", to the statement whose text it falls inside (inner),
// or to the first record's outside list.
// A text past the limit of its record stops the translation with the line
// where it begins: "ERROR:      <path>:N: a statement longer than 1023
// characters (<start of the text>...) is not translated".
fun *file2fun(const std::string &text, const std::vector<c2kmark> &marks = {}, const std::string &path = "");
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

// ---- Names (c2k_names.cpp) --------------------------------------------------

// Stops the translation at the first name of the program (by line) that its
// model could not take as the program means it: "ERROR:      <program>:N:
// the name Abc (the model's names begin with a lower-case letter) is not
// translated".  Looks at the declarations (forms, names the model cannot read
// or keeps for itself, names too long with the prefixes the model adds,
// locals of main that shadow globals, names declared twice), the function
// names (letters and digits; defined once; main without parameters) and the
// names that initialisers and translated statements read (declared, or one
// of `macros`).
void c2knames(fun *first, const std::string &program, const std::vector<std::string> &macros = {});
// Calls f(word, position) for every word of a C text outside its quotes
// ('...', "..."): names, and numbers (with the letters and dots that follow
// their digits).
void c2kwords(const std::string &text, const std::function<void(const std::string &, size_t)> &f);

// ---- Expressions (c2k_expr.cpp) ---------------------------------------------

// How an expression is read: a number (a value assigned, returned or passed),
// a condition (of an if or a while: a number counts as true when it is not
// 0), or an assertion's formula (a condition in which '&', '|' and '=' also
// stand for "&&", "||" and "==").
enum c2kread { C2KNUMBER, C2KCONDITION, C2KFORMULA };

// A place of an expression where C computes a value the model cannot hold
// or takes a step the model cannot take: its C text and the condition, in
// the model's words, under which C evaluates it so.  A subtraction or unary
// minus whose value is below 0 (its right operand exceeds its left); a char
// given a value above 127; an array index (the translation compares it with
// the bounds of the array); a division or remainder by 0.  A condition
// "1=1" holds wherever C evaluates the expression.
struct c2ksub {
    enum kind { BELOW, CHAR, INDEX, DIVZERO };
    std::string what;
    std::string cond;
    kind k = BELOW;
    std::string array;   // INDEX: the array's name
    std::string index;   // INDEX: the index in the model's words
    std::string indexc;  // INDEX: the index as C writes it
};

inline c2ksub c2kplace(const std::string &what, const std::string &cond, c2ksub::kind k = c2ksub::BELOW)
{
    c2ksub s;
    s.what = what;
    s.cond = cond;
    s.k = k;
    return s;
}

// An expression in the model's words.
struct c2kexpr {
    std::string error;           // what is not translated, in C words; empty when it is
    std::string text;            // the model's text
    std::vector<c2ksub> subs;    // its subtractions, in the order C evaluates them
};

// Reads the C expression `written`.  The model gets `kept` (the written
// text with the operator rewrite of the translation) when it reads the text
// as C does, else the text written anew from C's grouping, with brackets
// where the model groups otherwise and with numbers used as conditions
// compared with 0.  A construct the model cannot compute as C does (a call,
// an assignment, a condition used as a number, a bit operator, ...) gives
// its error instead.
c2kexpr c2kexpression(const std::string &written, const std::string &kept, c2kread how);

// An expression statement that holds an '='.
struct c2kstatement {
    enum kind { EXPRESSION, ASSIGN, CALL, GETC } k = EXPRESSION;  // EXPRESSION: no assignment at its top
    std::string error;           // what is not translated, in C words
    std::string target;          // the assigned variable in the model's words
    std::string value;           // ASSIGN: the value in the model's words
    std::string callee, what;    // CALL, GETC: the function and the call as written
    std::vector<std::string> args;  // CALL: the arguments in the model's words
    bool rewritten = false;      // CALL: the model's text is written anew (not the kept text's call)
    std::vector<c2ksub> subs;    // the subtractions of the target and the value
};

// Reads an expression statement whose kept text (see c2kexpression) holds
// an '='.  When C and the model read it alike, target and value are the
// kept text's parts before and after its first '='.
c2kstatement c2kstatementread(const std::string &written, const std::string &kept);

// C's value of the expression `written` over the values of the variables
// (names, and array elements as "a[2]"); false when it has none there (a
// name without a value, a division by 0, a construct the model cannot
// compute, a value past an int).
bool c2kevaluate(const std::string &written, const std::map<std::string, long> &values, long &value);

// ---- Translation (c2k_write.cpp) --------------------------------------------

// A place where the program computes a value the model cannot hold or
// takes a step the model cannot take: the program line, what happens there
// in C words ("a value below 0", "a value outside the range of char", "an
// index out of the bounds of a", "a division by zero") and the C text (a
// subtraction, a unary minus, a read of the input, an assignment to a char,
// an array reference, a division).
struct c2kbelow {
    int line;
    std::string what;
    bool inmain;       // computed by main (else by a function main calls)
    std::string kind;  // what happens there, in C words
    std::string state; // "": its property is a SPEC line of the model; else
                       // the states where it is, in the parser's own words
    std::string value; // an expression of main whose value at the place is
                       // named with it (an index), or ""
    bool atstart;      // an initialiser of main: found in the states the model
                       // starts in (else in every state it reaches)
};

// What one translation writes: the model, the listing and the log; and the
// assertions, those of the assertion file given in (by number, as the
// marks name them), the calls written in the program added, each with why
// it is not checked when it is not.
struct c2kout {
    std::string krm;
    std::string krc;
    std::string log;
    std::vector<c2kassertion> assertions;
    std::string program;              // the program's path, for the messages that name its lines
    int specs = 0;                    // the SPEC lines of the assertions, which come first
    std::vector<c2kbelow> below;      // then one SPEC line per place the model cannot represent
                                      // (a value below 0, an index out of bounds, ...; but those
                                      // with a state of their own)
    std::string clear;                // where no function has found one yet: the state formula
                                      // the model starts in ("" when no function can)
};

// The count of counter values of a statement.
int kk(const stm *node);
// Whether f is main (its name, without the blanks the parser keeps).
bool ismain(const fun *f);
// The variables that the section of function f declares, in order: its
// locals, and for main the globals too, wherever the program declares main.
std::vector<var *> sectionvars(fun *first, fun *f);
// Translates every function of the list that starts at first (the program's
// first record) in order: main becomes the model's main section, every other
// function a PROCEDURE followed by the sections of its first specification
// entry.
//
// Each assertion is checked where it stands: at the counter value of the
// statement it stands before, in whatever block that statement lies; at a
// loop or a branch without counter values of its own, at the test, under
// the condition that enters it; at the end of main, at main's end value.
// Main's SPEC section holds one line AG(!(pc=P)|(formula)) for each.  An
// assertion that the model cannot check where it stands gets its reason in
// out.assertions instead: one in another function (main's SPEC speaks of
// main's counter only), outside every function, at the end of any other
// block, inside a statement's text, inside or past a statement that is not
// translated, or naming a name that is no variable of main (nor one of
// `macros` or TRUE and FALSE).  A function that can reach a call of itself
// is the translator error "recursive function: <name>".
void c2fun(fun *first, const std::vector<fun *> &entries, c2kout &out,
           const std::vector<std::string> &macros = {});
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
// that an entry names, in entry order.  A program line longer than the
// limit stops the translation (with `path`, the program's, naming the line).
std::string spput(const std::string &program, const std::vector<spentry> &entries, const std::string &path = "");
// The marks of the assertion-file entries in a program text: the offset
// of the start of each entry's line, in text order (the entries of one line
// in file order); entries whose line the program does not have get none.
std::vector<c2kmark> spmarks(const std::string &program, const std::vector<spentry> &entries);
// How a translation ended.
enum c2kresult { C2KFAILED, C2KDONE, C2KUNCHECKED };
// Translates the program at path (with the optional assertion and
// specification files; NULL for none) into <base>.krm, the listing
// <base>.krc and "c2k.log".  Returns C2KFAILED with a message on standard
// output when a file is missing or the translation would write over one of
// its inputs (nothing is written then), or when an output cannot be
// written.  Every assertion that cannot be checked is named on a line
// "INFO:       assertion <program>:<line> not checked: <why>" and the
// result is C2KUNCHECKED (an entry for a line the program does not have
// too).  `macros` are the names the command line defines ("-D"), which
// assertions may use.
// With `checks`, the numbers of the model's SPEC lines: first those of the
// assertions, then one line A G !(...) per place where a value may go below
// 0 (the `below` of c2kout without a state of their own, in the same order).
struct c2kchecks {
    int specs = 0;
    std::vector<c2kbelow> below;
    std::string clear;
};
c2kresult c2k(const char *program, const char *sp, const char *fsp, const std::vector<std::string> &macros = {},
              c2kchecks *checks = nullptr);
