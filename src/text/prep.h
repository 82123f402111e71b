// Preprocessing of the model text: the macro table and its expansion, and
// the passes that turn a model file into the one text the loader parses.
//
// The text layer rewrites the model text by textual substitution through one
// table of (pattern, replacement) entries, tried in index order so that the
// first matching entry wins.  Index order is precedence order: the
// definitions of the command line first (added by the option walk through
// repadddef), then the built-in keywords, the DEFINE constants and the
// enumeration constants (added by the enumeration pass).  The driver creates
// the table at start-up (repinit) before the options are read; the
// enumeration pass applies it and releases it (repfree).
//
// Code: prep.cpp (the table, definitions, expansion), prep_pass.cpp
// (PREPfile2txt, the enumeration pass, arrayed process statements, STEP),
// prep_record.cpp (records and tuple assignments).
#pragma once

#include "base/tree.h"

#include <cstddef>
#include <string>
#include <vector>

// Entries the table can hold; patterns and replacements are shorter than
// REPMAX characters.  Past either limit the run ends ("macro table full",
// "macro entry too long").
constexpr int REPMAX = 32768;

// The macro table.  Entry i is (cleft[i], cright[i]); a match compares the
// first clen[i] characters of the pattern.  cc is the number of entries in
// use, the index of the next entry.  The vectors grow on demand and may hold
// entries past cc (after cc is set back for the arrayed-statement entries);
// only the first cc count.
extern std::vector<std::string> cleft;
extern std::vector<std::string> cright;
extern std::vector<int> clen;
extern int cc;

// Creates the empty table (cc = 0).
void repinit();
// Releases the table; it is empty afterwards.
void repfree();
// Sets entry i (growing the table as needed): the pattern, the number of its
// characters a match compares, and the replacement.  The limits above are
// checked here.
void repset(int i, const std::string &pattern, int len, const std::string &replacement);

// Defines entry cc from a definition text "name=value" (repgetdef) when the
// text is not empty, and counts it.  Used for "-D" words and for the
// overflow-check form "int=i8" of "-ck".
void repadddef(const std::string &text);
// Defines entry i from the definition that begins at text[pos]: the pattern
// is the run of letters, digits and underscores there; the replacement is the
// rest of the line after the next "=" (a backslash drops itself and the
// character after it, so a backslash at the end continues the line).  A
// replacement that evaluates (eval, entries 0 .. i-1) becomes its value in
// decimal.  Returns the number of characters from pos to the line feed (or
// the end) that ended the definition.  No "=" after the name is the fatal
// "missing = in DEFINE" error.
int repgetdef(const std::string &text, std::size_t pos, int i);

// Integer value of an expression tree over numbers, "+", "-", "*", "/", "%"
// and names of the first n entries whose replacement begins with a digit;
// -1 when it has none (also when a division by zero or a value outside the
// signed 32-bit range occurs).  Computed in 64 bits.
int eval(const tree *t, const std::vector<std::string> &patterns,
         const std::vector<std::string> &replacements, int n);

// Adds the 82 built-in entries (keywords, operators, quoted characters) at
// cc onwards.
void repbuiltin();

// Expands the text with the first n entries, in one left-to-right pass.
// Blanks, tabs and line ends are copied.  Elsewhere the entries are tried in
// index order; entry k matches where the text begins with the first
// lengths[k] characters of pattern k and, when the text there begins with a
// letter, no letter, digit or underscore follows the match.  A match writes
// the replacement, padded with blanks to the length of the matched text, and
// skips the match.  Without a match a letter is copied with the letters,
// digits and underscores after it (patterns are tried only where such a word
// begins), any other character alone.  Entries with an empty pattern never
// match.  An expansion longer than `limit` characters is the fatal
// "stringkstring" error.
std::string stringkstring(const std::string &text, const std::vector<std::string> &patterns,
                          const std::vector<std::string> &replacements, const std::vector<int> &lengths,
                          int n, std::size_t limit);

/* ---------------------------------------------------------------------
   Preprocessing passes (prep_pass.cpp)
   --------------------------------------------------------------------- */

// Longest arrayed process statement (the item text kept as a macro pattern).
// Past it the run ends ("process item too long").
constexpr std::size_t PREPITEMMAX = 1023;
// Longest preprocessed text that is written to "logtmp.tmp".
constexpr std::size_t PREPLOGMAX = 4095;

// The text the loader parses, made from the model file: the module layer
// (MODapply), comment removal, the enumeration pass with the macro table,
// records, tuple assignments, the STEP and goto notations, blank removal.
// When it has at most PREPLOGMAX characters it is appended to "logtmp.tmp"
// after a line "PREP".  Runs once per process: the enumeration pass releases
// the macro table.  With `sections`, the positions in the result where the
// words MODULE and PROCEDURE begin sections (found while the blanks still
// separate words, so that no name that holds them counts) go there.
std::string PREPfile2txt(const std::string &path, std::vector<std::size_t> *sections = nullptr);

// The enumeration pass: adds the built-in entries, reads a DEFINE section
// that still stands before the first VAR, blanks the model name after "KRM",
// turns the enumerations of the VAR sections into ranges with their values
// as entries, expands every replacement with the entries before it, expands
// the text with the whole table, then expands the arrayed process statements
// (REPforp).  Releases the macro table.
std::string PREPreplaceENUM(std::string text);

// Arrayed process statements: reads the items of the section after the
// second "#" of the text and, for each item that REPforp1 expands, adds the
// entry (item text, its expansion) at cc followed by the index entries
// ("p[1]" -> "p_x_1").  Entries are added from cc on; returns cc afterwards.
// When no MODULE section follows the main one, that section holds the
// transitions, and an item that is no ":" node is left as it stands (the
// loader reports it).
// An arrayed item longer than PREPITEMMAX is the fatal "process item too
// long" error.
int REPforp(const std::string &text);
// Expands one parsed item instance ":" call.  'p[0..2]:m(x)' writes
// 'p_x_0:m(x);p_x_1:m(x);p_x_2:m(x);' to out (overwritten) and adds the
// entries "p[0]" .. "p[2]" at cc+1 onwards (cc counts each); the for-form
// 'foriin[1..2]:q[i]:m(i)' writes 'q_x_1:m(1);q_x_2:m(2);'.  Returns nonzero
// when something was written; an instance without "[", or an upper bound
// below the lower one, writes nothing.  An item that is not a ":" node, or a
// for-form whose inner instance is not indexed by its loop variable, is the
// fatal "REPforp1" error; an expansion of REPMAX characters or more is
// "macro entry too long".
int REPforp1(const tree *item, std::string &out);

// In place, on the text before its blanks are removed: every word STEP
// (decimal digits may be glued to it, 'STEP3') becomes "s_p=" when a
// letter or digit follows it (after blanks), else "s_p".  STEP inside a
// longer word ('mySTEP', 'STEPx') is left alone.
void PREPreplaceSTEP(std::string &text);

/* ---------------------------------------------------------------------
   Records and tuple assignments (prep_record.cpp)
   --------------------------------------------------------------------- */

// Replaces every record declaration 'r : record { a : 0..1; b : 0..7 };' by
// one declaration per field ('r_a:0..1;r_b:0..7;'; an arrayed record
// 'q[0..3] : record { s : 0..1 };' gives 'q_s[0..3]:0..1;') and rewrites the
// uses after it (PREPreplaceRECORD1).  "record" is found wherever its
// letters stand, also inside a longer word; the text without it comes back
// unchanged.  Fatal errors: "record without field list" (no "{ ... }" after
// "record"), "record without name" (no name and ":" before it), "record
// field without name or type".
std::string PREPreplaceRECORD(std::string text);
// In place: where `name` stands with no lower-case letter, digit or "_"
// before it, 'name.f' becomes 'name_f' and 'name[i].f' becomes 'name_f[i]'.
std::string &PREPreplaceRECORD1(std::string &text, const std::string &name);

// In place: every tuple assignment '(x, y) = (e1, e2)' ended by "&" or ";"
// becomes 'x=e1& y= e2' padded with blanks to its old length.  More
// expressions than names is the fatal "too few names in tuple assignment"
// error.
void PREPreplaceASSEQ(std::string &text);
