// Text layer of the model language, first half: the character scanners and
// substitution primitives every module-layer pass is built from, and the
// whole-text passes that run before a model is split into sections (comment
// removal, DEFINE substitution, for-loop expansion, flat process-instance
// names, enumerated types). Called by the module layer's driver (`MODapply`)
// and by the section parser, process flattening and clock passes.
//
// Texts are std::string; a position in a text is an index into it, and
// `std::string::npos` stands for "none". Scanners copy into an output string
// (which they overwrite) and return the position they stopped at.
//
// Length limits: every text this layer makes stays at most MODTEXTMAX
// characters long. A substitution or for-loop expansion that would grow a
// text past that ends the run ("model text too long", "FOR text too long")
// instead of exhausting memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Longest text the text layer makes by substitution or expansion.
constexpr std::size_t MODTEXTMAX = 1048576;
// Deepest nesting of brackets (round, square and curly together) the model
// text may have once its DEFINE section is substituted: no model needs more,
// and the for-loop expansion recurses once per nested loop.
constexpr int MODNESTMAX = 1000;

// Result of a substitution whose callers must know whether anything matched.
// When nothing matched, `changed` is false and `text` is the given text,
// unchanged (moved through, not copied). Passes that repeat until nothing
// changes (for-loops, the module layer) stop on `changed == false`.
struct TXTpass {
    std::string text;
    bool changed;
};

// The ten section keywords of the model language, in this order: "MODULE",
// "PROC", "DEFINE", "KRM", "VAR", "INIT", "TRANS", "FAIRNESS", "INV", "SPEC";
// `klengths` holds their lengths. A keyword is found only as a whole word
// (no letter, digit or "_" before or after it), so names may hold one.
extern const char keywords[10][10];
extern const int32_t klengths[10];
// True when keyword j stands at t[p] as a whole word; "PROCEDURE" counts as
// keyword 1, "PROC", since it too ends a section.
bool keywordat(const std::string &t, std::size_t p, int j);

// ---- Whole file -----------------------------------------------------------

// Reads the whole file as the shared reader `filetext` (util.h) does: a
// final line feed is dropped (any other last character is kept). A file that
// cannot be read gives the empty text.
std::string MODfile2string(const std::string &path);

// ---- Scanners ---------------------------------------------------------------

// Copies the rest of the line from `pos` into `out`. A backslash continues the
// line: it and the character after it are skipped, the next one is copied
// (unless it is a line feed or the end). Returns the position of the line
// feed that ends the line, or the end of the text.
std::size_t getTXTline(const std::string &text, std::size_t pos, std::string &out);

// Skip blanks, then copy the run of atom characters (letters, digits, "_"),
// variable-name characters (also "."), or word characters (also "[" and "]").
// Each returns the position after the run.
std::size_t getTXTatom(const std::string &text, std::size_t pos, std::string &out);
std::size_t getTXTvar(const std::string &text, std::size_t pos, std::string &out);
std::size_t getTXTword(const std::string &text, std::size_t pos, std::string &out);

// Copies the atomic proposition (letters, digits, "_", ".", "[", "]", "<",
// "=", ">") that the position lies in: back to the start of the run, then
// forward over it. Returns the position after the run.
std::size_t getTXTatomicp(const std::string &text, std::size_t pos, std::string &out);

// True when the text contains "[".
bool isArray(const std::string &text);

// Position of the first occurrence of a non-empty pattern, or npos.
std::size_t move2word(const std::string &text, const std::string &pattern);

// Replaces every occurrence of the pattern, left to right, never rescanning a
// replacement. An empty pattern replaces nothing.
TXTpass rmREPanyone(std::string text, const std::string &pattern, const std::string &replacement);

// The same, counting only whole-word occurrences: the characters just before
// and just after the occurrence (where there are any) are not letters, digits
// or "_". The pattern's own first and last characters are not tested.
TXTpass rmDEFone(std::string text, const std::string &pattern, const std::string &replacement);

// Copies from `pos` up to the delimiter at bracket depth 0 (round and curly
// brackets counted, square brackets not); the delimiter is not copied and the
// returned position lies after it. At the end of the text the copy is still
// accepted when the rest of the text from `pos` is non-empty and ends with the
// delimiter (the end is returned); otherwise the run ends ("getTXTuntilchar").
std::size_t getTXTuntilchar(const std::string &text, std::size_t pos, std::string &out, char delim);
// The same copy, ending at the end of the text without error.
std::size_t getTXTuntilcharorend(const std::string &text, std::size_t pos, std::string &out, char delim);

// Copies from `pos` up to the first position where one of the first k
// keywords (1 to 10) stands as a whole word; returns that position, or the
// end.
std::size_t getTXTuntilkeys(const std::string &text, std::size_t pos, std::string &out, int k);

// ---- List splitters ---------------------------------------------------------
// Each fills `items` (cleared first) and returns the number of items. The
// item vectors grow as needed; callers that have a limit on the number of
// items check the count themselves.

// Items separated by `sep` at bracket depth 0; leading blanks of the text and
// of each item skipped, trailing blanks kept; a final separator adds no item.
int getTXTanylist(const std::string &text, std::vector<std::string> &items, char sep);
// The same, but every item must be ended by the separator ("getTXTuntilchar").
int getTXTanyliststrict(const std::string &text, std::vector<std::string> &items, char sep);
// Words (atoms) separated by `sep`, blanks around them allowed; the end of the
// text or ")" ends the list. Anything else prints the rest of the text after
// it and ends the run ("missing delimeter word-list" / "... atom-list").
int getTXTwordlist(const std::string &text, std::vector<std::string> &items, char sep);
int getTXTatomlist(const std::string &text, std::vector<std::string> &items, char sep);

// "(a)c(b)".
std::string joinTXT(const std::string &a, char c, const std::string &b);

// ---- Whole-text passes ------------------------------------------------------
// Each takes the model text and returns it rewritten (the same text when there
// is nothing to do). Substitution tables hold at most MODTABLEMAX pairs, each
// pattern and replacement at most MODENTRYMAX characters.

constexpr std::size_t MODTABLEMAX = 4096;
constexpr std::size_t MODENTRYMAX = 4095;

// Blanks "//" line comments and "/* */" block comments; line feeds of line
// comments stay, the text keeps its length.
std::string rmCOM(std::string text);

// DEFINE section (before the first VAR): reads the definitions, blanks the
// section and substitutes every definition as a whole word, last first.
std::string rmDEF(std::string text);
int getdefinitions(const std::string &text, std::vector<std::string> &names,
                   std::vector<std::string> &values);
std::string removedefinitions(std::string text);
// Substitutes pattern i by replacement i as whole words, for i from the last
// pair down to the first.
std::string rmDEF0(std::string text, const std::vector<std::string> &patterns,
                   const std::vector<std::string> &replacements);

// Bracketed process-instance names of the main PROC part ('p[1]') replaced by
// their flat names ('p_x_1') throughout the text.
std::string rmPDEF(std::string text);
int getpdefinitions(const std::string &text, std::vector<std::string> &names,
                    std::vector<std::string> &flatnames);

// Enumerated types of the VAR parts replaced by ranges ('{a, b}' by '0..1')
// and their constants by numbers, everywhere in the text. Record field lists
// ('r : record { ... }') are not enumerations and pass untouched.
std::string rmENUM(std::string text);
int getENUMdefinitions(const std::string &text, std::vector<std::string> &patterns,
                       std::vector<std::string> &replacements);
// First the types (patterns beginning with "{"), then the constants, each
// stage last pair first, as whole words.
std::string rmENUM0(std::string text, std::vector<std::string> patterns,
                    const std::vector<std::string> &replacements);

// ---- For-loops --------------------------------------------------------------

// Expands every for-loop: 'for (i:[lo..hi]) {body}' or 'for (v : {a, b}) {body}'.
std::string rmFOR(std::string text);
// Expands the first for-statement of the text (and identical copies of it);
// "for" is a keyword only as a whole word ('before', 'format' are names).
// `changed` is false when the text holds no "for" or the statement could not
// be replaced as a whole word; `rmFOR` stops there.
TXTpass rmFOR1(std::string text);
// The instances of the body, one per value, the loop variable replaced as a
// whole word: concatenated when the body contains ":", else joined with "&".
std::string expandfor(const std::string &body, const std::string &var,
                      const std::vector<std::string> &values);

// ---- Checks -----------------------------------------------------------------

// Brackets of the text ("(", "[" and "{" open one level, ")", "]" and "}"
// close one; a closing bracket at level 0 is left to the parser) nested
// deeper than MODNESTMAX levels are the fatal "nesting depth" error, after
// a line on standard error that gives the line of the text where the limit
// is passed.
void checknesting(const std::string &text);

// ---- Declared names ---------------------------------------------------------

// Every declaration of every VAR section whose name begins with a lower-case
// letter must not hold, outside its index brackets, one of the upper-case
// letters that are operators wherever they stand (A, E, F, G, X, U, R, B):
// the parser would split the name there.  Such a name is the fatal
// "declaration" error naming it.
void checkVARnames(const std::string &text);
