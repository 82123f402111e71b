// Text, name and file utilities shared by every unit, and the one place where
// a fatal error of the run is reported.
//
// Texts are std::string; the in-place operations change the string they are
// given (they never make it longer).  Label operations work on `tree` nodes
// and keep the 63-character label limit.
#pragma once

#include "base/tree.h"

#include <string>
#include <vector>

// Prints "<tag> error" on standard error and ends the run with status 0
// (or the status set with setfatalstatus).  Standard output and every open
// log stream are flushed first (exit does it).
[[noreturn]] void fatal(const char *tag);
// The exit status of a fatal error from now on: an overflow-check run of
// the integer-width probe ends with its own status, so that the probe can
// tell an error apart from a width that does not fit.
void setfatalstatus(int status);
// The same for an error a piece of the model causes: "<what>: <text>" goes
// to standard error first, so that the user sees which word to change.
[[noreturn]] void fatalname(const char *tag, const char *what, const std::string &text);
// From now on an allocation that fails where no unit handles the failure
// itself (a std::bad_alloc, or the std::length_error of a container asked
// to grow past its largest size, that no catch takes, also one that meets a
// function that may not throw) ends the run as the fatal "treecompose"
// error, after the line "memory exhausted" on standard error, instead of
// aborting.  Any other exception that ends the run ends it as before.  The
// run control sets it first thing.
void setallocationfatal();
// Ends the run early with status 0 (undecided) after flushing standard
// output: the end of every error that stops a run, for the callers that
// have printed their own message (the translator's syntax errors).
[[noreturn]] void stoprun();

// ---- Characters -------------------------------------------------------------

// The character classes of model text, ASCII only (no locale).
inline bool isdigitc(char c) { return c >= '0' && c <= '9'; }
inline bool isletterc(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isalnumc(char c) { return isletterc(c) || isdigitc(c); }
// A character of a name: letter, digit or "_".
inline bool isnamec(char c) { return isalnumc(c) || c == '_'; }
// Blank, tab, line feed or carriage return.
inline bool isspacec(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// One or more decimal digits and nothing else.
inline bool isdigits(const std::string &s)
{
    for (char c : s)
        if (!isdigitc(c))
            return false;
    return !s.empty();
}

// ---- Keywords ---------------------------------------------------------------

// True when `word` stands at t[p] as a whole word: no letter, digit or "_"
// right before it or right after it.  With `digits`, decimal digits may
// follow the word as part of it (the type words "clock8", "i4").
bool wordat(const std::string &t, std::size_t p, const char *word, bool digits = false);
// Position of the first whole-word occurrence of `word` at or after `from`,
// or npos.
std::size_t findword(const std::string &t, const char *word, std::size_t from = 0, bool digits = false);

// ---- Texts, in place --------------------------------------------------------

// Removes every "//" comment, from the two slashes up to (not including) the
// next line feed or carriage return; a comment at the end ends the text.
void stringcomments(std::string &text);
// Removes tab, line feed, carriage return, the characters c1 and c2 and every
// "//" comment up to the end of its line.  A "!" becomes "@" (send) when the
// two characters kept just before it are "." and "]".
void stringcompress(std::string &text, char c1, char c2);
// Every a becomes b, up to the first "#" or the end.
void stringreplacechar(std::string &text, char a, char b);
// Every occurrence of s, left to right without overlap, becomes r (r not
// longer than s); returns the text.  An empty s changes nothing.
std::string &stringed(std::string &text, const char *s, const char *r);

// ---- Labels -----------------------------------------------------------------

// When node's label begins with the pattern's label and the character after
// that prefix is not a letter or digit (or the pattern ends with "["), the
// prefix is replaced by the replacement's label and 1 is returned; else 0
// and the label is unchanged.  A label past 63 characters is the fatal
// "label length" error.
int stringreplacestringfixlength(tree *node, const tree *pattern, const tree *replacement);
// 1-based position of the first "[" of the label, 0 when there is none.
int arrayindex(const tree *node);
// The same when a second "[" follows the first (two or more dimensions),
// else 0.
int marrayindex(const tree *node);
// For a label name[digits]: the number between the first "[" and the "]"
// right after the digits; 0 for any other label.
int chanindex(const tree *node);
// A bound of the type or range in the label: which 0 the lower, 1 the upper.
// "i<k>" is a k-bit unsigned integer (0 .. 2^k - 1); any other label is read
// as a range ('lo..hi', '[lo..hi]', 'lo..hi]'), signs skipped, a "]" before
// a number or a missing number giving 0.  A bound beyond the int range
// (k > 31, or a number past 2147483647) is the fatal "range bound" error.
int ran(const tree *node, int which);

// ---- Files ------------------------------------------------------------------

// Base name of a derived file: the path with the extension of its file name
// cut at the file name's last "." (a dot in a directory name, or a leading
// dot of the file name, does not count; a file name without a dot is kept
// whole).  'models/ring.krm' gives 'models/ring', 'a.b.c' gives 'a.b',
// 'dir.old/ring' gives 'dir.old/ring'.
std::string gfilename(const std::string &path);
// Reads the whole file through the stream into `text`; a final line feed is
// dropped (any other last character is kept) unless keepend is set, an
// empty file gives the empty text.  Returns false, with `text` empty, when
// the path cannot be read.
bool filetext(const std::string &path, std::string &text, bool keepend = false);
// The whole file as filetext reads it.  A path that cannot be read prints
// "ERROR:      %s not found\n" on standard output and is the fatal
// "file2string" error.
std::string file2string(const char *path);
// The lines of a text file that end with a line feed, without it and each
// cut at its first NUL byte; a last line without a line feed is not read.
// A path that cannot be read prints "ERROR:      %s not found\n" on
// standard output and returns false, with `lines` empty.
bool filelines(const char *path, std::vector<std::string> &lines);
// 1 when the file opens for reading; else prints "ERROR:      %s not found\n"
// with the path (NULL: "(null)") on standard output and returns 0.
int fileok(const char *path);
// flag 0: records the user CPU time of the process as the start and returns
// 0; any other flag: the user CPU seconds since that start.
double utiltime(int flag);

// A decimal number with an optional sign at the start of a command-line word
// (leading blanks skipped, no digits: 0); values beyond the int range are
// clamped to INT_MIN or INT_MAX.
int paramint(const char *s);
