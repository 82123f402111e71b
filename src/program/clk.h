// Types and discrete clocks: the declared types brought to the two forms the
// rest of the system reads (a range lo..hi or a value list), and clocks that
// all advance together in a process of their own.
//
// A clock (type "clock", or "clock" and a factor K) is compared only with
// constants, decimal numbers or fractions n/d.  The constants are brought to
// one integer time unit 1/C, C the least common multiple of d*K over all
// comparisons; a clock's range becomes 0..M+1, M its largest scaled
// constant.  All arithmetic is exact, in 64 bits, checked: a value past the
// int range is the fatal "clock overflow" error.
//
// Called by the loader (f2p0), which appends the clock process as the last
// process, and by the procedure programs for the types alone.
#pragma once

#include "base/tree.h"

#include <cstdint>

// Normalises the types of the program tree's VAR list in place (char ->
// 0..127, iN -> 0..2^N-1) and handles the clocks: constants compared with
// clocks are scaled, clock types become ranges, every clock starts at 0
// (INIT), FAIRNESS items "a : b" become the time condition !a | b (clocks
// in b read one tick ahead) and leave FAIRNESS.  Returns the clock
// process's two transitions (all clocks saturated: a step that keeps them;
// time passes), or NULL when no variable has a clock type.  Fatal errors:
// "syntax of fractals" (a clock compared with anything but a decimal number
// or a fraction of two numbers, or a fraction with denominator 0), "clock
// factor" (a factor of 0), "clock overflow", "range bound" (iN with N > 31).
tree *clkcheckvlist(tree *program);
// The constants compared with `clock` in t.  mode > 0: each becomes a
// fraction n/(d*mode); the result is the least common multiple of these
// denominators (1 without constants).  mode < 0 (-C): each fraction n/d
// becomes the number C*n/d; the result is the largest of these (at least 1).
int clkcheckcst(const char *clock, tree *t, int mode);
// The fraction "/"(n, d) of a decimal number taken in single precision, to
// five decimal places (d divides 100000; 0/1 below the fifth place).
tree *fractal(float x);
// A clock type: "clock" alone or followed by decimal digits (the factor).
bool clktype(const char *label);
// A constant a clock may be compared with as one leaf: decimal digits,
// optionally followed by a point and the decimal digits of a fraction part
// ("2", "1.5"); "1.", "1.5.5" or "0.5x" are none.
bool clkdecimal(const char *label);
// Greatest common divisor (Euclid); gcd(0, 0) is 0.
int64_t gcd(int64_t a, int64_t b);
// In place: the ";" nodes along the list's spine become "&".
void list2cn(tree *list);
// Every leaf labelled `name` is replaced by a copy of `expression`.
void treesubstitute(tree *t, const char *name, const tree *expression);

// Every declaration of the program tree's VAR list, once the types are
// normalised, is name : type with a name that begins with a lower-case
// letter and is declared once (an array once by its name, whatever its
// bounds), array brackets that are ranges lo..hi, and a type that is
// "boolean" or a range lo..hi of decimal numbers with lo <= hi; variables
// and array elements number at most PROGARRAYMAX in all.  Each fault is a
// fatal error that names the declaration: "declaration", "array", "array
// size", "type", "range", "range bound" (a bound past the int range).
// Returns the number of variables, array elements counted one by one.
long long typecheckvlist(tree *program);
