// Preprocessing of the model text: the macro table and its expansion.
//
// The text layer rewrites the model text by textual substitution through one
// table of (pattern, replacement) entries, tried in index order so that the
// first matching entry wins.  Index order is precedence order: the
// definitions of the command line first (added by the option walk through
// repadddef), then the built-in keywords, the DEFINE constants and the
// enumeration constants (added by the enumeration pass).  The driver creates
// the table at start-up (repinit) before the options are read; the
// enumeration pass applies it and releases it (repfree).
#pragma once

#include "driver/tree.h"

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
