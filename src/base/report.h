// Result and progress lines: the verdict line of a finished check and the
// per-step progress lines of the searches, shared by every engine.
#pragma once

#include <ctime>

// Time of the latest report (and of the latest time-limit test of bounded
// checking).
extern time_t t1;

// Prints "CONCLUSION: TRUE" (r 1), "CONCLUSION: FALSE" (r -1) or
// "CONCLUSION: UNKNOWN" (r 0; the bound shown is then bound - 1); other r
// print no verdict text.  With "-rep" the elapsed seconds follow, as
// " (time=%i sec)" when bound < -1 and " (time=%i bound=%i)" otherwise.
// Ends the line, flushes standard output and returns r.  Callers without a
// bound pass -2.
int reportresult(int r, int bound);
// One progress line: kind 1 "check: %3i  " with n, kind 0 "----------  ",
// with "-rep" followed by "time = %i"; nothing at all during a deadlock or
// totality check.
void reportprogress(int kind, int n);
