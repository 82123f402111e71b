// State-space restriction file ("-SYM"): conditions that the plain invariance
// search applies to every forward image before it images it again.  Owns the
// restriction tables below, one restriction per run.
//
// Run control calls SYMcreate once, after the symbolic program ggt is built
// and before the check; TBDrsetckerror calls SYMred on every image.  No other
// search looks at the restriction.
//
// The file is text, one entry per line, in four sections opened by a line
// that begins with "RES", "SYM", "CUT" or "CON" (lines before the first such
// line belong to SYM); a line that begins with "===" ends the file.  A data
// line is  name op value : the name runs up to the first "=", "<" or blank,
// that character is the operator, the value runs up to the next blank.  In
// name and value "[" becomes "_x_" and "]" is dropped (a[3] is the array
// element a_x_3).  A line whose name is not a declared variable, or whose
// name or value is empty, is skipped; a last line without a newline is not
// read.
//
//   RES  every kept state satisfies the condition  name op value
//   SYM  for one-bit variables a=b: b implies a (states with a false and b
//        true are dropped)
//   CUT  the condition (for a one-bit variable: the bit is 1 when the value
//        begins with "1", else 0) cuts the first image it leaves non-empty,
//        at most once per entry, in file order
//   CON  the same condition, applied to every image it leaves non-empty
#pragma once

#include "base/tree.h"
#include "symbolic/tbdmm.h"

#include <vector>

// The restriction tables.  RES and SYM hold, once a file is read, one entry
// each: the conjunction of their lines (the set of all states when there
// were none).  CUT and CON keep their entries in file order with their
// literals: the signed current-state label of a one-bit entry, 0 for a
// condition.  Every diagram here is a root of the store.  The counts are 0
// while no file has been read.
extern std::vector<tbd> SYMres, SYMleft, SYMcut, SYMcon;
extern std::vector<int> SYMicut, SYMicon;
extern int SYMrcnt, SYMscnt, SYMccnt, SYMconcnt;
// The first CUT entry still to be tried.
extern int SYMcutpos;

// Reads the restriction file at path over the Boolean program's VAR list
// (declarations carry their first and last Boolean variable numbers).  No
// path: nothing happens, 1.  A file that cannot be opened prints
// "ERROR:      %s not found" and returns 0 (the run stops).  A name or value
// longer than 63 characters once "[" became "_x_" prints the file and line
// and ends the run with the fatal "label length"; a condition the Boolean
// encoding cannot read ends it with the encoding's fatal errors.
int SYMcreate(const char *path, tree *vlist);

// The states of X that the restriction keeps; X itself when no file was
// read.
tbd SYMred(tbd X);
